#include "Toolkit/Panels/Alert.hpp"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "Toolkit/App/AppBase.hpp"

namespace Main::Ui {

namespace {

constexpr int kAlertTextMinimumWidthPt = 320;

QMessageBox::Icon IconForStyle(AlertStyle style) {
  switch (style) {
    case kAlertStyleCritical:
      return QMessageBox::Critical;
    case kAlertStyleInformational:
      return QMessageBox::Information;
    default:
      return QMessageBox::Warning;
  }
}

// Takes the Return and Escape keys (and Control-period) over from
// QMessageBox, which would otherwise make a lone button or the focused one
// answer them; only the buttons the alert chose do.
class AlertBox : public QMessageBox {
 public:
  QPushButton* returnButton = nullptr;
  QPushButton* escapeButtonOfAlert = nullptr;
  bool controlPeriodCancels = false;
  std::vector<QPushButton*> orderedButtons;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
      event->accept();
      if (returnButton != nullptr) {
        returnButton->click();
      }
      return;
    }
    const bool escape = key == Qt::Key_Escape && modifiers == Qt::NoModifier;
    const bool controlPeriod = key == Qt::Key_Period && modifiers == Qt::ControlModifier;
    if (escape || (controlPeriod && controlPeriodCancels)) {
      event->accept();
      if (escapeButtonOfAlert != nullptr) {
        escapeButtonOfAlert->click();
      }
      return;
    }
    QMessageBox::keyPressEvent(event);
  }

  // Closing the window is the Escape key's answer, or nothing without one.
  void closeEvent(QCloseEvent* event) override {
    if (escapeButtonOfAlert == nullptr) {
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }
};

void CheckAlertArguments(std::vector<AlertButton> const& buttons, AlertCancelMode cancelMode,
                         std::optional<int64_t> cancelIndex) {
  const auto count = static_cast<int64_t>(buttons.size());
  CHECK(count >= 1);
  if (cancelIndex) {
    CHECK(count >= 2);
    CHECK(*cancelIndex >= 1 && *cancelIndex < count);
  }
  if (cancelMode == 2) {
    CHECK(count >= 2);
  }
  if (cancelMode == 1) {
    CHECK(cancelIndex.has_value());
  }
}

AlertBox* MakeAlertBoxImp(AlertStyle style, Main::String const& message, Main::String const& informativeText,
                          std::vector<AlertButton> const& buttons, AlertCancelMode cancelMode,
                          std::optional<int64_t> cancelIndex) {
  CheckAlertArguments(buttons, cancelMode, cancelIndex);
  auto* box = new AlertBox;
  box->setWindowModality(Qt::ApplicationModal);
  box->setIcon(IconForStyle(style));
  box->setTextFormat(Qt::PlainText);
  box->setText(MakeQString(message));
  const QString informative = MakeQString(informativeText);
  box->setInformativeText(informative);
  // The informative label guesses its format on its own; the texts are plain
  // (a file name such as "<b>.zip" stays as it is). Both texts get a readable
  // width: Qt's box would wrap a long path at nearly every "/".
  for (QLabel* label : box->findChildren<QLabel*>()) {
    bool const isInformative = !informative.isEmpty() && label->text() == informative;
    if (isInformative) {
      label->setTextFormat(Qt::PlainText);
    }
    if (isInformative || label->text() == box->text()) {
      label->setMinimumWidth(kAlertTextMinimumWidthPt);
    }
  }
  std::vector<QPushButton*> pushButtons;
  for (AlertButton const& button : buttons) {
    // "&&" shows one ampersand: a title's "&" is text, not a mnemonic.
    QString title = MakeQString(button.title);
    title.replace(QLatin1Char('&'), QLatin1String("&&"));
    // One role for all keeps the buttons in the order given; the roles would
    // have the desktop's button layout reorder them.
    QPushButton* pushButton = box->addButton(title, QMessageBox::ActionRole);
    pushButton->setAutoDefault(false);
    pushButton->setDefault(false);
    pushButtons.push_back(pushButton);
  }
  box->orderedButtons = pushButtons;
  if (cancelMode == 0) {
    box->returnButton = pushButtons.front();
  } else if (cancelMode == 1) {
    box->returnButton = pushButtons[static_cast<size_t>(*cancelIndex)];
  }
  if (box->returnButton != nullptr) {
    box->setDefaultButton(box->returnButton);
  }
  if (cancelIndex) {
    box->escapeButtonOfAlert = pushButtons[static_cast<size_t>(*cancelIndex)];
    box->controlPeriodCancels = cancelMode == 1;
    box->setEscapeButton(box->escapeButtonOfAlert);
  }
  return box;
}

}  // namespace

QMessageBox* MakeAlertBox(AlertStyle style, Main::String const& message, Main::String const& informativeText,
                          std::vector<AlertButton> const& buttons, AlertCancelMode cancelMode,
                          std::optional<int64_t> cancelIndex) {
  return MakeAlertBoxImp(style, message, informativeText, buttons, cancelMode, cancelIndex);
}

void RunAlert(bool nested, AlertStyle style, Main::String const& message, Main::String const& informativeText,
              std::vector<AlertButton> const& buttons, AlertCancelMode cancelMode,
              std::optional<int64_t> cancelIndex) {
  std::unique_ptr<AlertBox> box(MakeAlertBoxImp(style, message, informativeText, buttons, cancelMode, cancelIndex));
  // Without an application object (tools, tests) there is no session to mark.
  AppBaseInternal* app = !nested && GetProcessAppBaseQ() != nullptr ? GetProcessAppBaseInternal() : nullptr;
  // An alert that comes up while another one waits for its answer (work that
  // ended meanwhile reports, say) runs inside that alert's session.
  if (app != nullptr && app->IsInModalSession()) {
    app = nullptr;
  }
  if (app != nullptr) {
    app->BeginModalSession();
  }
  box->exec();
  if (app != nullptr) {
    app->EndModalSession();
  }
  // An alert with no cancelling button is left unanswered when the program
  // ends without asking: the end's quit ends its loop, and no handler runs.
  if (box->clickedButton() == nullptr) {
    return;
  }
  // The response names the clicked button by its place in the alert.
  int64_t chosen = -1;
  for (size_t i = 0; i < box->orderedButtons.size(); ++i) {
    if (box->clickedButton() == box->orderedButtons[i]) {
      chosen = static_cast<int64_t>(i);
    }
  }
  CHECK(chosen >= 0 && chosen < static_cast<int64_t>(buttons.size()));
  box.reset();
  if (buttons[static_cast<size_t>(chosen)].handler) {
    buttons[static_cast<size_t>(chosen)].handler();
  }
}

void ShowMessageBox(Window* /*window*/, AlertStyle style, Main::String const& message,
                    Main::String const& informativeText, Main::String const& title,
                    std::function<void()> handler) {
  RunAlert(false, style, message, informativeText, {AlertButton{title, std::move(handler)}}, 0, std::nullopt);
}

void ShowMessageBoxWithCancel(Window* /*window*/, AlertStyle style, Main::String const& message,
                              Main::String const& informativeText, Main::String const& title1,
                              std::function<void()> handler1, Main::String const& title2,
                              std::function<void()> handler2) {
  RunAlert(false, style, message, informativeText,
           {AlertButton{title1, std::move(handler1)}, AlertButton{title2, std::move(handler2)}}, 0, 1);
}

void ShowMessageBoxWithCancelFirst(Window* /*window*/, AlertStyle style, Main::String const& message,
                                   Main::String const& informativeText, Main::String const& title1,
                                   std::function<void()> handler1, Main::String const& title2,
                                   std::function<void()> handler2) {
  RunAlert(false, style, message, informativeText,
           {AlertButton{title2, std::move(handler2)}, AlertButton{title1, std::move(handler1)}}, 1, 1);
}

void ShowMessageBoxWithTwoButtons(Window* /*window*/, AlertStyle style, Main::String const& message,
                                  Main::String const& informativeText, Main::String const& title1,
                                  std::function<void()> handler1, Main::String const& title2,
                                  std::function<void()> handler2) {
  RunAlert(false, style, message, informativeText,
           {AlertButton{title1, std::move(handler1)}, AlertButton{title2, std::move(handler2)}}, 0, std::nullopt);
}

}  // namespace Main::Ui
