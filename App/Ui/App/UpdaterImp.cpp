/*
 * Runs update checks: one GET of the build-time feed at a time, capped in size, with every
 * redirect and the final address held to https, then turns the JSON into an outcome that Finish
 * shows on a later turn of the event loop. The callbacks share reply_, body_, abortReason_ and
 * silent_. A non-null reply_ means a check is running, and HandleFinished clears it first. Two
 * timers call LookForScheduledCheck, which starts a silent check only while the stored choice is
 * on and the last scheduled check is a day old or unreadable. Version parsing, version comparison
 * and the alert texts live here too.
 */
#include "Ui/App/UpdaterImp.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QSslConfiguration>
#include <QStringList>

#include <algorithm>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/String.hpp"
#include "Platform/Desktop.hpp"
#include "Platform/ProgramSettings.hpp"
#include "Toolkit/Panels/Alert.hpp"


namespace Main::Ui::App {

namespace {

// The bool choice and the time (a QDateTime) of the last scheduled check, both in the program's
// settings.
constexpr char kCheckAutomaticallyKey[] = "Updates/CheckAutomatically";
constexpr char kLastScheduledCheckKey[] = "Updates/LastScheduledCheck";
// 86400 seconds, the least gap between two scheduled checks.
constexpr int64_t kScheduledCheckIntervalSecs = int64_t{24} * 60 * 60;
// Qt's own limit; each redirect within it still has to pass the https test in the redirected
// handler.
constexpr int kMaxRedirects = 5;

// Applied to the feed address, to each redirect target and to the reply's final address.
bool IsHttps(QUrl const& url) { return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty(); }

}  // namespace

// Parsed strictly; an invalid address fails IsHttps in StartCheck, which gives a Failed outcome
// and sends no request.
QUrl GetUpdateFeedUrl() { return QUrl(QStringLiteral(QUORVANE_UPDATE_FEED_URL), QUrl::StrictMode); }

// Text over 64 characters is refused. Splitting on '.' turns "1..2" or "1." into an empty part,
// which is refused. With at most 6 digits a part stays within 999999, so the sum cannot overflow.
// Example: "1.20.3" gives {1, 20, 3}.
std::optional<std::vector<int64_t>> ParseVersionQ(QString const& text) {
  if (text.isEmpty() || text.size() > 64) {
    return std::nullopt;
  }
  std::vector<int64_t> parts;
  for (QString const& part : text.split(QLatin1Char('.'))) {
    // Digits only: no signs, spaces or suffixes ("1.2-beta" is not a version).
    if (part.isEmpty() || part.size() > 6) {
      return std::nullopt;
    }
    int64_t value = 0;
    for (QChar c : part) {
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
        return std::nullopt;
      }
      // Decimal accumulation: "207" gives 2, then 20, then 207.
      value = value * 10 + (c.unicode() - '0');
    }
    parts.push_back(value);
  }
  return parts;
}

// The shorter list is padded with zeros, so {1, 2} equals {1, 2, 0}, and {1, 10} is above {1, 9}
// because parts compare as numbers.
int CompareVersions(std::vector<int64_t> const& a, std::vector<int64_t> const& b) {
  size_t const count = std::max(a.size(), b.size());
  for (size_t i = 0; i < count; ++i) {
    int64_t const x = i < a.size() ? a[i] : 0;
    int64_t const y = i < b.size() ? b[i] : 0;
    if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  return 0;
}

// Only Newer gets a second button; an empty button2 sends PresentWithAlert to the one-button box.
UpdateAlertTexts MakeUpdateAlertTexts(UpdateOutcome const& outcome) {
  UpdateAlertTexts texts;
  switch (outcome.kind) {
    case UpdateOutcome::Kind::UpToDate:
      texts.message = QStringLiteral("Quorvane is up to date.");
      texts.informative = QStringLiteral("Version %1 is the newest version available.").arg(outcome.currentVersion);
      texts.button1 = QStringLiteral("OK");
      texts.style = kAlertStyleInformational;
      break;
    case UpdateOutcome::Kind::Newer:
      texts.message = QStringLiteral("A new version of Quorvane is available.");
      // %1 is the feed's version and %2 the running one.
      texts.informative = QStringLiteral("Version %1 is available; you have version %2. Its download page opens in "
                                         "your web browser.")
                              .arg(outcome.latestVersion, outcome.currentVersion);
      texts.button1 = QStringLiteral("Open Download Page");
      texts.button2 = QStringLiteral("Not Now");
      texts.style = kAlertStyleInformational;
      break;
    case UpdateOutcome::Kind::Failed:
      texts.message = QStringLiteral("Could not check for updates.");
      // The sentence that Fail stored.
      texts.informative = outcome.reason;
      texts.button1 = QStringLiteral("OK");
      texts.style = kAlertStyleWarning;
      break;
  }
  return texts;
}

// The other options keep their defaults; the constructor fills in present, openPage and now.
std::unique_ptr<Updater> MakeUpdater(UpdaterDelegate* delegate) {
  UpdaterOptions options;
  options.feedUrl = GetUpdateFeedUrl();
  options.currentVersion = QStringLiteral(QUORVANE_VERSION);
  return std::make_unique<UpdaterImp>(delegate, std::move(options));
}

// A null delegate stops the program. Hooks are filled only when empty, so tests can substitute
// their own. With UserVerifiedRedirectPolicy, each redirect waits until the redirected handler
// emits redirectAllowed. The launch timer fires once, the look timer repeats; both only look, so
// nothing is fetched while the choice is off.
UpdaterImp::UpdaterImp(UpdaterDelegate* delegate, UpdaterOptions options)
    : delegate_(delegate), options_(std::move(options)), network_(std::make_unique<QNetworkAccessManager>()) {
  CHECK(delegate_ != nullptr);
  if (!options_.present) {
    options_.present = [this](UpdateOutcome const& outcome, bool) { PresentWithAlert(outcome); };
  }
  if (!options_.openPage) {
    options_.openPage = [](QString const& address) { Platform::OpenAddressWithDesktop(address); };
  }
  if (!options_.now) {
    options_.now = [] { return QDateTime::currentDateTimeUtc(); };
  }
  network_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
  launchTimer_.setSingleShot(true);
  QObject::connect(&launchTimer_, &QTimer::timeout, [this] { LookForScheduledCheck(); });
  QObject::connect(&lookTimer_, &QTimer::timeout, [this] { LookForScheduledCheck(); });
  launchTimer_.start(static_cast<int>(options_.launchDelayMs));
  lookTimer_.start(static_cast<int>(options_.lookIntervalMs));
}

// Timers stop so that no look starts during teardown. A running reply is cleared from reply_ and
// disconnected before the abort, so the finished signal the abort emits cannot reach
// HandleFinished. A queued Finish is bound to network_ and is dropped when network_ is destroyed.
UpdaterImp::~UpdaterImp() {
  launchTimer_.stop();
  lookTimer_.stop();
  if (reply_ != nullptr) {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->disconnect();
    reply->abort();
    delete reply;
  }
}

// A missing key reads as false.
bool UpdaterImp::AutomaticallyChecksForUpdates() {
  return Platform::MakeProgramSettings().value(QLatin1String(kCheckAutomaticallyKey), false).toBool();
}

// Flips the freshly read value; sync writes it to the file at once.
void UpdaterImp::ToggleAutomaticallyChecksForUpdates() {
  bool const on = AutomaticallyChecksForUpdates();
  QSettings settings = Platform::MakeProgramSettings();
  settings.setValue(QLatin1String(kCheckAutomaticallyKey), !on);
  settings.sync();
}

void UpdaterImp::CheckForUpdates() { StartCheck(false); }

// Example: last at 10:00, now 09:00 the next day, 82800 seconds, so no check; at 10:00 it is 86400
// and the check runs. The time is stored before the check starts, so a failed check also waits a
// day.
void UpdaterImp::LookForScheduledCheck() {
  if (!AutomaticallyChecksForUpdates() || reply_ != nullptr) {
    return;
  }
  QSettings settings = Platform::MakeProgramSettings();
  QDateTime const now = options_.now();
  QDateTime const last = settings.value(QLatin1String(kLastScheduledCheckKey)).toDateTime();
  // A stored time in the future (a clock set back) does not hold checks off.
  if (last.isValid() && last <= now && last.secsTo(now) < kScheduledCheckIntervalSecs) {
    return;
  }
  settings.setValue(QLatin1String(kLastScheduledCheckKey), now);
  settings.sync();
  StartCheck(true);
}

// A request is already running: the flag ends true only if both are silent, so a user's call is
// never silenced.
void UpdaterImp::StartCheck(bool silent) {
  if (reply_ != nullptr) {
    // One request at a time: the user asking during a silent check sees its outcome.
    silent_ = silent_ && silent;
    return;
  }
  silent_ = silent;
  body_.clear();
  abortReason_.reset();
  if (!IsHttps(options_.feedUrl)) {
    UpdateOutcome const outcome = Fail(QStringLiteral("The update address is not a secure (https) address."));
    // Deferred like the network path, so CheckForUpdates returns before any alert appears.
    QTimer::singleShot(0, network_.get(), [this, outcome, silent] { Finish(outcome, silent); });
    return;
  }
  QNetworkRequest request(options_.feedUrl);
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  if (!options_.extraCaCertificates.isEmpty()) {
    ssl.addCaCertificates(options_.extraCaCertificates);
  }
  request.setSslConfiguration(ssl);
  // When the timeout expires Qt aborts the reply with OperationCanceledError, which HandleFinished
  // reports as no answer in time.
  request.setTransferTimeout(static_cast<int>(options_.timeoutMs));
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  // Always asks the network, never a cache.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setRawHeader("Accept", "application/json");
  QNetworkReply* reply = network_->get(request);
  reply_ = reply;
  // The reply is the context, so the handler goes with it; the reply_ comparison ignores a reply
  // that is no longer current. abortReason_ is set before abort so that HandleFinished reports it
  // rather than the cancel error.
  QObject::connect(reply, &QNetworkReply::redirected, reply, [this, reply](QUrl const& target) {
    if (reply != reply_) {
      return;
    }
    if (!IsHttps(target)) {
      abortReason_ = QStringLiteral("The update server redirected to an address that is not secure.");
      reply->abort();
      return;
    }
    Q_EMIT reply->redirectAllowed();
  });
  // Refuses early on a declared length; without the header, the byte count in HandleReadyRead
  // decides.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply] {
    if (reply != reply_) {
      return;
    }
    QVariant const length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > options_.maxFeedBytes) {
      abortReason_ = QStringLiteral("The update information is too large.");
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { HandleReadyRead(); });
  QObject::connect(reply, &QNetworkReply::finished, reply, [this] { HandleFinished(); });
}

// Example with a cap of 65536 and 65000 bytes held: it reads at most 537 more, and 65537 means too
// large.
void UpdaterImp::HandleReadyRead() {
  if (reply_ == nullptr || abortReason_.has_value()) {
    return;
  }
  // Read no more than one byte past the cap: that byte is enough to refuse.
  body_.append(reply_->read(options_.maxFeedBytes + 1 - body_.size()));
  if (body_.size() > options_.maxFeedBytes) {
    abortReason_ = QStringLiteral("The update information is too large.");
    reply_->abort();
  }
}

// reply_ is cleared first so a new check can start and late signals are ignored; deleteLater keeps
// the reply readable until this function returns. The abort reason is tested first because an
// abort also sets OperationCanceledError.
void UpdaterImp::HandleFinished() {
  QNetworkReply* reply = reply_;
  if (reply == nullptr) {
    return;
  }
  reply_ = nullptr;
  reply->deleteLater();
  if (!abortReason_.has_value() && reply->error() == QNetworkReply::NoError) {
    // Takes bytes still buffered but not delivered through readyRead.
    body_.append(reply->read(options_.maxFeedBytes + 1 - body_.size()));
    if (body_.size() > options_.maxFeedBytes) {
      abortReason_ = QStringLiteral("The update information is too large.");
    }
  }
  UpdateOutcome outcome;
  if (abortReason_.has_value()) {
    outcome = Fail(*abortReason_);
  } else if (reply->error() == QNetworkReply::OperationCanceledError) {
    outcome = Fail(QStringLiteral("The update server did not answer in time."));
  } else if (reply->error() != QNetworkReply::NoError) {
    outcome = Fail(QStringLiteral("The update server could not be reached (%1).").arg(reply->errorString()));
  } else if (!IsHttps(reply->url())) {
    outcome = Fail(QStringLiteral("The update server redirected to an address that is not secure."));
  } else if (int const status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); status != 200) {
    outcome = Fail(QStringLiteral("The update server answered with status %1.").arg(status));
  } else {
    outcome = Evaluate(body_);
  }
  body_.clear();
  // Shown on a later turn of the loop, outside the network's signal.
  QTimer::singleShot(0, network_.get(), [this, outcome, silent = silent_] { Finish(outcome, silent); });
}

UpdateOutcome UpdaterImp::Fail(QString const& reason) const {
  UpdateOutcome outcome;
  outcome.kind = UpdateOutcome::Kind::Failed;
  outcome.currentVersion = options_.currentVersion;
  outcome.reason = reason;
  return outcome;
}

// The body must be an object whose "version" and "page" are strings. The running version must
// parse too, else the result is also reported as malformed. page is set only for Newer; an equal
// or older feed version is UpToDate.
UpdateOutcome UpdaterImp::Evaluate(QByteArray const& body) const {
  QString const malformed = QStringLiteral("The update information is not in the expected form.");
  QJsonParseError error{};
  QJsonDocument const document = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    return Fail(malformed);
  }
  QJsonObject const object = document.object();
  QJsonValue const version = object.value(QLatin1String("version"));
  QJsonValue const page = object.value(QLatin1String("page"));
  if (!version.isString() || !page.isString()) {
    return Fail(malformed);
  }
  std::optional<std::vector<int64_t>> const latest = ParseVersionQ(version.toString());
  std::optional<std::vector<int64_t>> const current = ParseVersionQ(options_.currentVersion);
  if (!latest.has_value() || !current.has_value()) {
    return Fail(malformed);
  }
  std::optional<QString> const address = Platform::MakeWebAddressToOpenQ(page.toString());
  if (!address.has_value()) {
    return Fail(QStringLiteral("The download page is not a secure (https) address."));
  }
  UpdateOutcome outcome;
  outcome.currentVersion = options_.currentVersion;
  outcome.latestVersion = version.toString();
  if (CompareVersions(*latest, *current) > 0) {
    outcome.kind = UpdateOutcome::Kind::Newer;
    outcome.page = *address;
  } else {
    outcome.kind = UpdateOutcome::Kind::UpToDate;
  }
  return outcome;
}

// A silent check shows only Newer; UpToDate and Failed are dropped.
void UpdaterImp::Finish(UpdateOutcome const& outcome, bool silent) {
  if (silent && outcome.kind != UpdateOutcome::Kind::Newer) {
    return;
  }
  // A copy: the presenter may run a modal loop during which the updater goes away.
  std::function<void(UpdateOutcome const&, bool)> const present = options_.present;
  present(outcome, silent);
}

// The page and the opener are copied into the button callback, so pressing the button does not
// touch this object.
void UpdaterImp::PresentWithAlert(UpdateOutcome const& outcome) {
  UpdateAlertTexts const texts = MakeUpdateAlertTexts(outcome);
  if (texts.button2.isEmpty()) {
    ShowMessageBox(nullptr, texts.style, MakeString(texts.message), MakeString(texts.informative),
                   MakeString(texts.button1), nullptr);
    return;
  }
  QString const page = outcome.page;
  std::function<void(QString const&)> const open = options_.openPage;
  ShowMessageBoxWithCancel(
      nullptr, texts.style, MakeString(texts.message), MakeString(texts.informative), MakeString(texts.button1),
      [open, page] {
        // Checked when the feed was read; checked again right before it leaves the program.
        if (Platform::MakeWebAddressToOpenQ(page).has_value()) {
          open(page);
        }
      },
      MakeString(texts.button2), nullptr);
}

}  // namespace Main::Ui::App
