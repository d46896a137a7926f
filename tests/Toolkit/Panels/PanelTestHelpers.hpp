// Answering the modal dialogs that alerts and panels run: the test arms an
// answer before the call that shows the dialog; the answer runs on the first
// turn of the dialog's own loop on which a modal widget is up.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace Main::Ui::Testing {

inline void AnswerModalWidgetWhenUp(std::function<void(QWidget*)> answer, int turnsLeft = 100000) {
  QTimer::singleShot(0, [answer = std::move(answer), turnsLeft]() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      answer(modal);
    } else if (turnsLeft > 0) {
      AnswerModalWidgetWhenUp(answer, turnsLeft - 1);
    }
  });
}

}  // namespace Main::Ui::Testing
