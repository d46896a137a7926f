// The updater: fetches a small JSON feed, {"version": "1.2.3", "page":
// "https://..."}, over https only and compares its version with the running
// one. It never downloads or runs anything else: a newer version is offered as
// its download page, opened in the browser when the user asks.
//
// The automatic-check choice and the time of the last scheduled check live in
// the program's settings file. While the choice is on, a silent check runs
// shortly after launch and then at most once a day; it speaks only of a newer
// version.
#pragma once

#include <QDateTime>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Ui/App/Updater.hpp"

namespace Main::Ui::App {

// The feed address fixed at build time.
QUrl GetUpdateFeedUrl();

// A dotted version ("1", "1.2", "1.2.3"; each part 0-999999) compared part by
// part, missing parts being 0. None for anything else.
std::optional<std::vector<int64_t>> ParseVersionQ(QString const& text);
// -1, 0 or 1; both must parse.
int CompareVersions(std::vector<int64_t> const& a, std::vector<int64_t> const& b);

struct UpdateOutcome {
  enum class Kind { UpToDate, Newer, Failed };
  Kind kind = Kind::Failed;
  QString currentVersion;
  QString latestVersion;  // UpToDate and Newer
  QString page;           // Newer: a checked https address
  QString reason;         // Failed: a sentence for the user
};

// The alert of an outcome: message, informative text and button titles (one
// or two; with two, the first opens the page).
struct UpdateAlertTexts {
  QString message;
  QString informative;
  QString button1;
  QString button2;  // empty for one button
  int32_t style = 2;
};
UpdateAlertTexts MakeUpdateAlertTexts(UpdateOutcome const& outcome);

struct UpdaterOptions {
  QUrl feedUrl;
  QString currentVersion;
  // Certificates trusted in addition to the system's (tests).
  QList<QSslCertificate> extraCaCertificates;
  int64_t timeoutMs = 15000;
  int64_t maxFeedBytes = 64 * 1024;
  // The first scheduled look after launch, and the interval of later looks;
  // a look checks only when the choice is on and a day has passed.
  int64_t launchDelayMs = 10000;
  int64_t lookIntervalMs = 60 * 60 * 1000;
  // Shows an outcome; silent checks pass only Newer. Alerts by default.
  std::function<void(UpdateOutcome const&, bool silent)> present;
  // Opens a checked https address; the platform's opener by default.
  std::function<void(QString const&)> openPage;
  // The time now; the system clock by default.
  std::function<QDateTime()> now;
};

class UpdaterImp : public Updater {
 public:
  UpdaterImp(UpdaterDelegate* delegate, UpdaterOptions options);
  ~UpdaterImp() override;
  UpdaterImp(UpdaterImp const&) = delete;
  UpdaterImp& operator=(UpdaterImp const&) = delete;

  void CheckForUpdates() override;
  bool AutomaticallyChecksForUpdates() override;
  void ToggleAutomaticallyChecksForUpdates() override;

  // Runs a scheduled look now (what the timers do).
  void LookForScheduledCheck();
  bool IsCheckingQ() const { return reply_ != nullptr; }

 private:
  void StartCheck(bool silent);
  void HandleReadyRead();
  void HandleFinished();
  void Finish(UpdateOutcome const& outcome, bool silent);
  UpdateOutcome Fail(QString const& reason) const;
  UpdateOutcome Evaluate(QByteArray const& body) const;
  void PresentWithAlert(UpdateOutcome const& outcome);

  UpdaterDelegate* delegate_;
  UpdaterOptions options_;
  std::unique_ptr<QNetworkAccessManager> network_;
  QPointer<QNetworkReply> reply_;
  QByteArray body_;
  std::optional<QString> abortReason_;
  bool silent_ = false;
  QTimer launchTimer_;
  QTimer lookTimer_;
};

}  // namespace Main::Ui::App
