#include "Ui/App/DesktopSession.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "Platform/RunLoop.hpp"
#include "Toolkit/App/AppImpBase.hpp"

namespace Main::Ui::App {

namespace {

constexpr std::array<int, 3> kTerminationSignals = {SIGTERM, SIGINT, SIGHUP};

// How long a modal widget has to go once answered, and how often it is looked at.
constexpr int kAnswerMilliseconds = 2000;
constexpr int kAnswerPollMilliseconds = 20;

// The handler only writes to a pipe; the main loop reads it.
int gSignalPipe[2] = {-1, -1};
struct sigaction gPreviousActions[kTerminationSignals.size()];

void HandleTerminationSignal(int signal) {
  int const savedErrno = errno;
  unsigned char const byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t const written = ::write(gSignalPipe[1], &byte, 1);
  errno = savedErrno;
}

// Answers the modal widget with the choice that cancels.
void AnswerWithCancel(QWidget* modal) {
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    QAbstractButton* cancel = box->escapeButton();
    if (cancel == nullptr && box->buttons().size() == 1) {
      cancel = box->buttons().front();
    }
    if (cancel != nullptr) {
      cancel->click();
      return;
    }
  }
  if (auto* dialog = qobject_cast<QDialog*>(modal)) {
    // The Escape key, as the user cancels: a plain dialog rejects on it, and
    // the toolkit's windows (which ignore reject) route it to their cancel.
    QWidget* receiver = QApplication::focusWidget();
    if (receiver == nullptr || receiver->window() != dialog) {
      receiver = dialog;
    }
    for (QEvent::Type const type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent key(type, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(receiver, &key);
    }
    return;
  }
  modal->close();
}

}  // namespace

DesktopSession::DesktopSession(AppImpBase* app, std::function<void()> terminationBegins)
    : app_(app),
      terminationBegins_(std::move(terminationBegins)),
      previousQuitOnLastWindowClosed_(QGuiApplication::quitOnLastWindowClosed()),
      previousDesktopFileName_(QGuiApplication::desktopFileName()) {
  CHECK(app_ != nullptr);
  CHECK(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr);
  CHECK(gSignalPipe[0] < 0);
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopApplicationId));
  // Closing the primary window quits through the quit check, never on its own.
  QGuiApplication::setQuitOnLastWindowClosed(false);

  // Logging out asks the quit check; a refusal cancels the logout when the
  // session manager lets the program ask the user.
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
    if (!manager.allowsInteraction()) {
      return;
    }
    TerminateReply const reply = app_->ShouldTerminate();
    manager.release();
    if (reply != TerminateReply::Now) {
      manager.cancel();
    }
  });

  CHECK(::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0);
  notifier_ = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { HandleSignalPipe(); });
  for (size_t i = 0; i < kTerminationSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = HandleTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    CHECK(::sigaction(kTerminationSignals[i], &action, &gPreviousActions[i]) == 0);
  }
}

DesktopSession::~DesktopSession() {
  for (size_t i = 0; i < kTerminationSignals.size(); ++i) {
    ::sigaction(kTerminationSignals[i], &gPreviousActions[i], nullptr);
  }
  notifier_.reset();
  ::close(gSignalPipe[0]);
  ::close(gSignalPipe[1]);
  gSignalPipe[0] = gSignalPipe[1] = -1;
  QGuiApplication::setQuitOnLastWindowClosed(previousQuitOnLastWindowClosed_);
  QGuiApplication::setDesktopFileName(previousDesktopFileName_);
}

void DesktopSession::HandleSignalPipe() {
  unsigned char bytes[16];
  bool received = false;
  while (::read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
    received = true;
  }
  if (received) {
    TerminateWithoutAsking();
  }
}

void DesktopSession::TerminateWithoutAsking() {
  if (!terminationBegun_) {
    terminationBegun_ = true;
    if (terminationBegins_) {
      terminationBegins_();
    }
  }
  app_->HandleTerminatingWindowClosureConfirmed();
  // Ending the loops under an alert would return it unanswered: answer the
  // top one, let its loop return, and look again.
  if (QWidget* const modal = QApplication::activeModalWidget()) {
    if (modal != answeredModal_) {
      answeredModal_ = modal;
      answerDeadline_ = QDeadlineTimer(kAnswerMilliseconds);
      AnswerWithCancel(modal);
      QTimer::singleShot(0, this, [this] { TerminateWithoutAsking(); });
      return;
    }
    // An answer may take a moment (a pressed button shows before it acts).
    // One still up after that (a window with no cancel) holds the end back
    // no longer.
    if (!answerDeadline_.hasExpired()) {
      QTimer::singleShot(kAnswerPollMilliseconds, this, [this] { TerminateWithoutAsking(); });
      return;
    }
  }
  app_->HandleQuitRequest();
}

void WaitForBackgroundWork(int limitMilliseconds) {
  QDeadlineTimer const deadline(limitMilliseconds);
  while (!Platform::IsBackgroundPoolIdle() && !deadline.hasExpired()) {
    // Work may wait on the main thread for an answer: keep serving it.
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // What the last piece of work posted.
  QCoreApplication::processEvents();
}

}  // namespace Main::Ui::App
