// What the tests of the screens that extract share: the file-manager
// requests recorded instead of sent, and the folder panel found and answered
// as the user would.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CommonCpp/FileSystem/Path.hpp"
#include "Ui/Shared/ExtractionProgressViewsCnode.hpp"

namespace Main::Ui::History::ExtractionTesting {

// The file-manager requests, recorded instead of sent.
class RevealRecorder {
 public:
  RevealRecorder() {
    SetExtractionRevealer([this](std::vector<FileSystem::Path> const& paths) { calls.push_back(paths); });
  }
  ~RevealRecorder() { SetExtractionRevealer({}); }
  RevealRecorder(RevealRecorder const&) = delete;
  RevealRecorder& operator=(RevealRecorder const&) = delete;

  std::vector<std::vector<FileSystem::Path>> calls;
};

// The open panel on screen, if any.
inline QFileDialog* FindPanel() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
      return dialog;
    }
  }
  return nullptr;
}

// Chooses the path in the panel on screen.
inline void AnswerPanel(std::string const& path) {
  namespace fs = std::filesystem;
  QFileDialog* panel = FindPanel();
  ASSERT_NE(panel, nullptr);
  panel->setDirectory(QString::fromStdString(fs::path(path).parent_path().string()));
  panel->selectFile(QString::fromStdString(path));
  if (panel->selectedFiles().isEmpty()) {
    // As typed by the user in the name field.
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(fs::path(path).filename().string()));
  }
  static_cast<QDialog*>(panel)->accept();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace Main::Ui::History::ExtractionTesting
