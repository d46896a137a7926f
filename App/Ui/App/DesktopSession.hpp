// The program's place on a Linux desktop, for one run of the application:
// its application id, quitting only when asked (never because the last window
// closed), the session manager's logout asking the quit check, and the
// termination signals (SIGTERM, SIGINT, SIGHUP) ending the run without asking:
// the running work is cancelled by the normal teardown.
#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;
class QWidget;

namespace Main::Ui {
class AppImpBase;
}

namespace Main::Ui::App {

// The reverse-DNS id that names the desktop entry, the icon, the window's
// application and the session-bus name that keeps one instance per user.
inline constexpr char kDesktopApplicationId[] = "org.quorvane.Quorvane";

class DesktopSession final : public QObject {
 public:
  // Needs the QApplication; one session at a time. terminationBegins runs
  // once, when the termination without asking first starts (before any alert
  // or dialog is answered): what would still open windows stops there.
  explicit DesktopSession(AppImpBase* app, std::function<void()> terminationBegins = nullptr);
  // Puts the signals' earlier handling and the application's settings back.
  ~DesktopSession() override;
  DesktopSession(DesktopSession const&) = delete;
  DesktopSession& operator=(DesktopSession const&) = delete;

  // What a termination signal does: the quit goes through without the quit
  // check; alerts and dialogs that are up are answered with their cancel
  // button first, so that every modal loop returns as its caller expects.
  void TerminateWithoutAsking();

 private:
  void HandleSignalPipe();

  AppImpBase* const app_;
  std::function<void()> terminationBegins_;
  bool terminationBegun_ = false;
  bool const previousQuitOnLastWindowClosed_;
  QString const previousDesktopFileName_;
  std::unique_ptr<QSocketNotifier> notifier_;
  // The modal widget the termination answered last, and until when it may
  // take to go.
  QPointer<QWidget> answeredModal_;
  QDeadlineTimer answerDeadline_;
};

// Processes events until the background work has ended (at most the limit):
// work abandoned by the teardown removes its partial files meanwhile.
void WaitForBackgroundWork(int limitMilliseconds);

}  // namespace Main::Ui::App
