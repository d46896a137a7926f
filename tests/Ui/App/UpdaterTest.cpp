// The updater against a local https server whose certificate only this test
// trusts: the outcome of a check for each kind of feed and answer, the guards
// (https only, size cap, strictly newer, https page), one request per check,
// the automatic-check choice in the settings file and the silent checks.
#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QMap>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ProgramSettings.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/App/UpdaterImp.hpp"

namespace Main::Ui::App {
namespace {

using Kind = UpdateOutcome::Kind;

// Reads a file from the test data folder's Updater subfolder; a file that will not open is a
// non-fatal expectation that names it, and the test goes on with whatever readAll returns.
QByteArray ReadData(char const* name) {
  QFile file(QStringLiteral(QUORVANE_TEST_DATA "/Updater/") + QLatin1String(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

// The certificate the TLS server presents; the updaters that should reach it get the same
// certificate as an extra CA, so only they accept the connection.
QSslCertificate TestCertificate() { return QSslCertificate(ReadData("server.crt"), QSsl::Pem); }

// A canned reply; head leaves out the blank line because the server appends its own Connection:
// close header and the blank line before the body.
struct Answer {
  QByteArray head;  // status line and headers, without the blank line
  QByteArray body;
};

// Content-Length is the body's byte count, so Json("{}") yields a head ending in Content-Length: 2
// and a two-byte body.
Answer Json(QByteArray const& body) {
  return {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()),
          body};
}

// A 302 with an empty body; the updater finds the new address only in Location.
Answer Redirect(QString const& target) {
  return {"HTTP/1.1 302 Found\r\nContent-Length: 0\r\nLocation: " + target.toUtf8(), {}};
}

// A small HTTP/1.1 server, with TLS or without: one answer per path, every
// request counted; each connection is closed after its answer.
class FeedServer {
 public:
  // With tls the server is a QSslServer using the test certificate and key, otherwise a plain
  // QTcpServer; both are children of owner_, so they go away with the FeedServer.
  explicit FeedServer(bool tls) {
    if (tls) {
      auto* server = new QSslServer(&owner_);
      QSslConfiguration config = QSslConfiguration::defaultConfiguration();
      config.setLocalCertificate(TestCertificate());
      config.setPrivateKey(QSslKey(ReadData("server.key"), QSsl::Rsa, QSsl::Pem));
      server->setSslConfiguration(config);
      server_ = server;
    } else {
      server_ = new QTcpServer(&owner_);
    }
    EXPECT_TRUE(server_->listen(QHostAddress::LocalHost));
    // Each time connections become pending, Accept drains all of them.
    QObject::connect(server_, &QTcpServer::pendingConnectionAvailable, [this] { Accept(); });
  }

  QString Url(QString const& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(qobject_cast<QSslServer*>(server_) != nullptr ? "https" : "http")
        .arg(server_->serverPort())
        .arg(path);
  }

  // Keyed by the exact request path, the second space-separated token of the request line; any
  // path not listed gets a 404 with an empty body.
  QMap<QByteArray, Answer> answers;
  // Paths whose requests are never answered.
  QList<QByteArray> unanswered;
  // Counts every complete request head, including those on unanswered paths, so tests can prove a
  // server was never contacted.
  int requests = 0;

 private:
  // Each socket gets its own heap buffer for partial reads, freed when the socket is destroyed,
  // and the socket deletes itself once the peer disconnects.
  void Accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      auto* buffer = new QByteArray;
      QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      // The socket is the context object, so this handler stops firing once the socket is gone.
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        // Waits until the header block ends; a request split over several reads is only handled
        // once it is whole, and request bodies are not read.
        if (!buffer->contains("\r\n\r\n")) {
          return;
        }
        ++requests;
        // "GET /feed.json HTTP/1.1" splits into GET, /feed.json and the version, so value(1) is
        // the path, or empty if the line has no space.
        QByteArray const path = buffer->split(' ').value(1);
        buffer->clear();
        // The connection stays open with no reply, so only the updater's own timeout can end the
        // check.
        if (unanswered.contains(path)) {
          return;
        }
        Answer const answer = answers.value(path, Answer{"HTTP/1.1 404 Not Found\r\nContent-Length: 0", {}});
        socket->write(answer.head + "\r\nConnection: close\r\n\r\n" + answer.body);
        // The server closes the connection after each answer, so a redirect or a second check
        // arrives on a new connection.
        socket->disconnectFromHost();
      });
    }
  }

  // Parent of the server so that it is deleted with the FeedServer; declared first so it outlives
  // nothing that points into it.
  QObject owner_;
  QTcpServer* server_ = nullptr;
};

// The fixture is itself the delegate that every updater it builds is given.
class UpdaterTest : public ::testing::Test, public UpdaterDelegate {
 protected:
  // The Updates group is cleared before and after each test, so each starts with automatic checks
  // off and no stored time of a last check.
  UpdaterTest() { ClearSettings(); }
  ~UpdaterTest() override { ClearSettings(); }

  static void ClearSettings() {
    QSettings settings = Platform::MakeProgramSettings();
    settings.remove(QStringLiteral("Updates"));
    settings.sync();
  }

  // Builds an updater that trusts the test certificate, records each outcome with its silent flag
  // instead of showing an alert, records pages instead of opening them, and reads the time from
  // the fixture's now, so tests can move the clock.
  std::unique_ptr<UpdaterImp> MakeUpdater(QString const& feed, QString const& current = QStringLiteral("1.4.2")) {
    UpdaterOptions options;
    options.feedUrl = QUrl(feed);
    options.currentVersion = current;
    options.extraCaCertificates = {TestCertificate()};
    options.timeoutMs = 5000;
    // The timers stay out of the way; the tests call the scheduled look.
    options.launchDelayMs = int64_t{3600} * 1000;
    options.present = [this](UpdateOutcome const& outcome, bool silent) {
      outcomes.push_back(outcome);
      silents.push_back(silent);
    };
    options.openPage = [this](QString const& page) { opened.push_back(page); };
    options.now = [this] { return now; };
    return std::make_unique<UpdaterImp>(this, std::move(options));
  }

  // Runs the loop until the updater is idle and its outcome had a turn.
  static void WaitForCheck(UpdaterImp& updater) {
    // A ten-second cap, so a check that never ends fails the test instead of hanging it.
    QDeadlineTimer const deadline(10000);
    while (updater.IsCheckingQ() && !deadline.hasExpired()) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // A few more passes let an outcome queued after the updater went idle reach present.
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
    }
  }

  // Expects exactly one outcome per user check; with none it returns a default outcome so the
  // caller's own expectations still run.
  UpdateOutcome CheckOnce(UpdaterImp& updater) {
    outcomes.clear();
    updater.CheckForUpdates();
    WaitForCheck(updater);
    EXPECT_EQ(outcomes.size(), 1u);
    return outcomes.empty() ? UpdateOutcome{} : outcomes.back();
  }

  std::vector<UpdateOutcome> outcomes;
  std::vector<bool> silents;
  std::vector<QString> opened;
  // A fixed UTC start time; the scheduled-check test moves it forward by hours and days.
  QDateTime now = QDateTime(QDate(2030, 5, 1), QTime(9, 0), QTimeZone::utc());
};

TEST_F(UpdaterTest, OffersOnlyAStrictlyNewerVersionWithItsHttpsPage) {
  FeedServer server(true);
  struct Case {
    char const* latest;
    Kind kind;
  };
  for (Case const& c : {Case{"1.4.3", Kind::Newer}, Case{"2", Kind::Newer}, Case{"1.10", Kind::Newer},
                        Case{"1.4.2", Kind::UpToDate}, Case{"1.4.2.0", Kind::UpToDate},
                        Case{"1.4.1", Kind::UpToDate}, Case{"0.9.99", Kind::UpToDate}}) {
    SCOPED_TRACE(c.latest);
    server.answers["/feed.json"] =
        Json(QByteArray(R"({"version": ")") + c.latest + R"(", "page": "https://example.org/download"})");
    std::unique_ptr<UpdaterImp> updater = MakeUpdater(server.Url("/feed.json"));
    UpdateOutcome const outcome = CheckOnce(*updater);
    EXPECT_EQ(outcome.kind, c.kind) << outcome.reason.toStdString();
    EXPECT_EQ(outcome.latestVersion.toStdString(), c.latest);
    EXPECT_EQ(outcome.page.toStdString(), c.kind == Kind::Newer ? "https://example.org/download" : "");
    // A check the user asked for is never silent, so each case records exactly one false.
    EXPECT_EQ(silents, std::vector<bool>{false});
    silents.clear();
  }
  EXPECT_TRUE(opened.empty());
}

// Each feed below has the newer version 9.0 or an answer that should not be believed, yet every
// one must fail with a reason and no page.
TEST_F(UpdaterTest, AnUnsafeOrBrokenFeedFailsWithoutAnOffer) {
  FeedServer server(true);
  FeedServer plain(false);
  QByteArray const newer = R"({"version": "9.0", "page": "https://example.org/download"})";
  plain.answers["/feed.json"] = Json(newer);
  server.answers["/to-http"] = Redirect(plain.Url("/feed.json"));
  QByteArray big = R"({"version": "9.0", "page": "https://example.org/download", "pad": ")";
  // The padding pushes the body past 64 KiB.
  big += QByteArray(qsizetype{64} * 1024, 'x') + "\"}";
  server.answers["/big"] = Json(big);
  // No length given: the cap holds while reading.
  server.answers["/big-unsized"] = Answer{"HTTP/1.1 200 OK\r\nContent-Type: application/json", big};
  server.answers["/not-json"] = Json("<html>9.0</html>");
  server.answers["/array"] = Json(R"(["9.0"])");
  server.answers["/no-page"] = Json(R"({"version": "9.0"})");
  server.answers["/number"] = Json(R"({"version": 9, "page": "https://example.org/download"})");
  server.answers["/bad-version"] = Json(R"({"version": "9.0-beta", "page": "https://example.org/download"})");
  server.answers["/http-page"] = Json(R"({"version": "9.0", "page": "http://example.org/download"})");
  server.answers["/file-page"] = Json(R"({"version": "9.0", "page": "file:///bin/sh"})");
  server.answers["/error"] = Answer{"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 2", "{}"};
  // A local file with a valid newer feed still fails, so the scheme is refused before any content
  // is read.
  QTemporaryDir folder;
  QFile file(folder.filePath("feed.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(newer);
  file.close();

  for (QString const& feed :
       {plain.Url("/feed.json"), QUrl::fromLocalFile(file.fileName()).toString(), server.Url("/to-http"),
        server.Url("/big"), server.Url("/big-unsized"), server.Url("/not-json"), server.Url("/array"),
        server.Url("/no-page"), server.Url("/number"), server.Url("/bad-version"), server.Url("/http-page"),
        server.Url("/file-page"), server.Url("/error"), server.Url("/missing")}) {
    SCOPED_TRACE(feed.toStdString());
    std::unique_ptr<UpdaterImp> updater = MakeUpdater(feed);
    UpdateOutcome const outcome = CheckOnce(*updater);
    EXPECT_EQ(outcome.kind, Kind::Failed);
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_TRUE(outcome.page.isEmpty());
  }
  // The http server was never asked, neither directly nor through the redirect.
  EXPECT_EQ(plain.requests, 0);
  EXPECT_TRUE(opened.empty());
}

// The path is never answered and the timeout is 200 ms, so the check ends with the updater's
// timeout reason.
TEST_F(UpdaterTest, AServerThatDoesNotAnswerFailsAfterTheTimeout) {
  FeedServer server(true);
  server.unanswered.append("/feed.json");
  UpdaterOptions options;
  options.feedUrl = QUrl(server.Url("/feed.json"));
  options.currentVersion = QStringLiteral("1.0");
  options.extraCaCertificates = {TestCertificate()};
  options.timeoutMs = 200;
  options.launchDelayMs = int64_t{3600} * 1000;
  options.present = [this](UpdateOutcome const& outcome, bool) { outcomes.push_back(outcome); };
  UpdaterImp updater(this, std::move(options));
  UpdateOutcome const outcome = CheckOnce(updater);
  EXPECT_EQ(outcome.kind, Kind::Failed);
  EXPECT_EQ(outcome.reason.toStdString(), "The update server did not answer in time.");
}

// No extra CA is given, so the test certificate is not trusted and the TLS handshake fails before
// any feed is read.
TEST_F(UpdaterTest, AServerTheProgramDoesNotTrustFails) {
  FeedServer server(true);
  server.answers["/feed.json"] = Json(R"({"version": "9.0", "page": "https://example.org/download"})");
  UpdaterOptions options;
  options.feedUrl = QUrl(server.Url("/feed.json"));
  options.currentVersion = QStringLiteral("1.0");
  options.launchDelayMs = int64_t{3600} * 1000;
  options.present = [this](UpdateOutcome const& outcome, bool) { outcomes.push_back(outcome); };
  UpdaterImp updater(this, std::move(options));
  EXPECT_EQ(CheckOnce(updater).kind, Kind::Failed);
}

// Two requests, /old and then /feed.json, show the same-scheme redirect was followed once.
TEST_F(UpdaterTest, AnHttpsRedirectIsFollowed) {
  FeedServer server(true);
  server.answers["/old"] = Redirect(server.Url("/feed.json"));
  server.answers["/feed.json"] = Json(R"({"version": "1.5", "page": "https://example.org/download"})");
  std::unique_ptr<UpdaterImp> updater = MakeUpdater(server.Url("/old"));
  EXPECT_EQ(CheckOnce(*updater).kind, Kind::Newer);
  EXPECT_EQ(server.requests, 2);
}

// The second call comes while the first check runs and is dropped: one request, one outcome. A
// check started after the first ended makes a second request.
TEST_F(UpdaterTest, OneRequestPerCheckAndNoneWhileOneRuns) {
  FeedServer server(true);
  server.answers["/feed.json"] = Json(R"({"version": "1.0", "page": "https://example.org/download"})");
  std::unique_ptr<UpdaterImp> updater = MakeUpdater(server.Url("/feed.json"));
  updater->CheckForUpdates();
  updater->CheckForUpdates();
  WaitForCheck(*updater);
  EXPECT_EQ(server.requests, 1);
  EXPECT_EQ(outcomes.size(), 1u);
  CheckOnce(*updater);
  EXPECT_EQ(server.requests, 2);
}

TEST_F(UpdaterTest, TheAutomaticCheckChoiceLivesInTheSettingsFile) {
  // Port 1 is never contacted here; only the stored choice is read and written.
  std::unique_ptr<UpdaterImp> updater = MakeUpdater(QStringLiteral("https://127.0.0.1:1/feed.json"));
  EXPECT_FALSE(updater->AutomaticallyChecksForUpdates());
  updater->ToggleAutomaticallyChecksForUpdates();
  EXPECT_TRUE(updater->AutomaticallyChecksForUpdates());
  EXPECT_TRUE(MakeUpdater(QStringLiteral("https://127.0.0.1:1/feed.json"))->AutomaticallyChecksForUpdates());
  // Read anew: a change made elsewhere in the file shows at once.
  Platform::MakeProgramSettings().setValue(QStringLiteral("Updates/CheckAutomatically"), false);
  EXPECT_FALSE(updater->AutomaticallyChecksForUpdates());
  // Two toggles bring the stored value back to false, which a fresh updater also reads.
  updater->ToggleAutomaticallyChecksForUpdates();
  updater->ToggleAutomaticallyChecksForUpdates();
  EXPECT_FALSE(updater->AutomaticallyChecksForUpdates());
  EXPECT_FALSE(MakeUpdater(QStringLiteral("https://127.0.0.1:1/feed.json"))->AutomaticallyChecksForUpdates());
}

// A scheduled look needs automatic checks on and at least a day since the last check, which is
// kept in the settings file; it reports only a newer version, and always with silent set.
TEST_F(UpdaterTest, SilentChecksRunAtMostDailyWhileOnAndSpeakOnlyOfANewerVersion) {
  FeedServer server(true);
  server.answers["/feed.json"] = Json(R"({"version": "1.4.2", "page": "https://example.org/download"})");
  std::unique_ptr<UpdaterImp> updater = MakeUpdater(server.Url("/feed.json"));
  updater->LookForScheduledCheck();
  WaitForCheck(*updater);
  // Automatic checks are off after ClearSettings, so the look makes no request.
  EXPECT_EQ(server.requests, 0);  // off

  updater->ToggleAutomaticallyChecksForUpdates();
  updater->LookForScheduledCheck();
  WaitForCheck(*updater);
  EXPECT_EQ(server.requests, 1);
  // Version 1.4.2 equals the current one, so the silent check presents nothing.
  EXPECT_TRUE(outcomes.empty());  // up to date: nothing said

  // Not a day yet, also for an updater of a later launch: the time of the
  // last check is kept in the settings file.
  now = now.addSecs(qint64{23} * 3600);
  server.answers["/feed.json"] = Json(R"({"version": "1.5", "page": "https://example.org/download"})");
  std::unique_ptr<UpdaterImp> relaunched = MakeUpdater(server.Url("/feed.json"));
  relaunched->LookForScheduledCheck();
  WaitForCheck(*relaunched);
  EXPECT_EQ(server.requests, 1);

  // 23 h plus 1 h makes a full day since the first check, so this look sends the second request
  // and presents 1.5 silently.
  now = now.addSecs(3600);
  updater->LookForScheduledCheck();
  WaitForCheck(*updater);
  EXPECT_EQ(server.requests, 2);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].kind, Kind::Newer);
  EXPECT_EQ(silents, std::vector<bool>{true});

  // A failure stays silent too.
  now = now.addDays(2);
  server.answers["/feed.json"] = Json("nonsense");
  updater->LookForScheduledCheck();
  WaitForCheck(*updater);
  EXPECT_EQ(server.requests, 3);
  EXPECT_EQ(outcomes.size(), 1u);
}

// present is left unset, so the real alert is shown and the answerer clicks the named button; the
// page, query included, is opened only for Open Download Page.
TEST_F(UpdaterTest, TheAlertOfANewerVersionOpensItsPageOnlyWhenAsked) {
  FeedServer server(true);
  server.answers["/feed.json"] = Json(R"({"version": "2.0", "page": "https://example.org/get?v=2"})");
  for (char const* answer : {"Not Now", "Open Download Page"}) {
    SCOPED_TRACE(answer);
    opened.clear();
    UpdaterOptions options;
    options.feedUrl = QUrl(server.Url("/feed.json"));
    options.currentVersion = QStringLiteral("1.4.2");
    options.extraCaCertificates = {TestCertificate()};
    options.launchDelayMs = int64_t{3600} * 1000;
    options.openPage = [this](QString const& page) { opened.push_back(page); };
    UpdaterImp updater(this, std::move(options));
    Testing::AlertAnswerer answerer({answer});
    updater.CheckForUpdates();
    WaitForCheck(updater);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "A new version of Quorvane is available.");
    EXPECT_EQ(answerer.seen[0].buttons.size(), 2u);
    EXPECT_EQ(opened, std::string(answer) == "Not Now" ? std::vector<QString>{}
                                                       : std::vector<QString>{"https://example.org/get?v=2"});
  }
}

// Only dotted runs of ASCII digits parse: empty parts, signs, letters, spaces, non-ASCII digits
// and a seven-digit part are all refused.
TEST(UpdaterVersionTest, ParsesDottedNumbersOnly) {
  struct Case {
    char const* text;
    std::optional<std::vector<int64_t>> parts;
  };
  for (Case const& c : {Case{"1", std::vector<int64_t>{1}}, Case{"1.0.12", std::vector<int64_t>{1, 0, 12}},
                        Case{"", std::nullopt}, Case{"1.", std::nullopt}, Case{".1", std::nullopt},
                        Case{"1..2", std::nullopt}, Case{"-1", std::nullopt}, Case{"1.2b", std::nullopt},
                        Case{" 1", std::nullopt}, Case{"1234567", std::nullopt}, Case{"١", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseVersionQ(QString::fromUtf8(c.text)), c.parts);
  }
}

TEST(UpdaterDeathTest, ANullDelegateStops) {
  EXPECT_DEATH(MakeUpdater(nullptr), "Check failed");
}

}  // namespace
}  // namespace Main::Ui::App
