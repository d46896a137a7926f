// Open and save panels: what each chooses, cancelling, names that are not
// UTF-8, and the window a sheet panel marks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include <optional>
#include <string>
#include <vector>

#include "Support/ScratchFolder.hpp"
#include "Toolkit/Panels/FilePanels.hpp"
#include "Toolkit/Panels/PanelTestHelpers.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowAppServices.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Testing::AnswerModalWidgetWhenUp;

String S(std::string const& text) {
  return MakeString(QString::fromStdString(text));
}

// Makes an empty file whose name may be any bytes.
void MakeRawFile(std::string const& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
  ASSERT_GE(fd, 0) << path;
  ::close(fd);
}

QString Native(std::string const& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// What the completion received, and how often.
struct Outcome {
  int calls = 0;
  std::optional<std::string> path;
  PanelCompletion Completion() {
    return [this](std::optional<FileSystem::Path> result) {
      ++calls;
      path = result ? std::optional<std::string>(result->GetStdString()) : std::nullopt;
    };
  }
};

// Presses the panel's accept button, which must be enabled.
void PressAccept(QFileDialog* dialog) {
  auto* box = dialog->findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  for (QAbstractButton* button : box->buttons()) {
    if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) {
      EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no accept button";
}

// Selects the path (none: cancels) in the modal panel and presses its accept
// button, or accepts the way a double click on an item in the list does (for
// names the panel does not enable its button for).
void ChooseInPanel(std::optional<std::string> path, bool pressButton = true) {
  AnswerModalWidgetWhenUp([path, pressButton](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    if (!path) {
      dialog->reject();
      return;
    }
    dialog->selectFile(Native(*path));
    if (pressButton) {
      PressAccept(dialog);
    } else {
      QMetaObject::invokeMethod(dialog, "accept");
    }
  });
}

TEST(FilePanelsTest, OpenPanelChoosesWhatItsOptionsAllow) {
  Main::Testing::ScratchFolder folder;
  folder.MakeFile("a.txt");
  folder.MakeFolder("sub");
  struct Case {
    char const* name;
    OpenPanelOptions options;
    std::optional<std::string> chosen;  // relative; none cancels
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"a file", kOpenPanelChooseFiles, "a.txt", "a.txt"},
      {"a folder", kOpenPanelChooseFolders | kOpenPanelCreateFolders, "sub", "sub"},
      {"a file where files and folders are allowed", kOpenPanelChooseFiles | kOpenPanelChooseFolders, "a.txt",
       "a.txt"},
      {"a folder where files and folders are allowed", kOpenPanelChooseFiles | kOpenPanelChooseFolders, "sub",
       "sub"},
      {"cancelled", kOpenPanelChooseFiles, std::nullopt, std::nullopt},
  };
  for (Case const& c : cases) {
    Outcome outcome;
    ChooseInPanel(c.chosen ? std::optional<std::string>(folder / *c.chosen) : std::nullopt);
    RunOpenPanel(kPanelApplicationModal, nullptr, c.options, std::nullopt, std::nullopt, std::nullopt,
                 S(folder.Get()), outcome.Completion());
    EXPECT_EQ(outcome.calls, 1) << c.name;
    EXPECT_EQ(outcome.path, c.expected ? std::optional<std::string>(folder / *c.expected) : std::nullopt) << c.name;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name;
  }
}

TEST(FilePanelsTest, OpenPanelSettingsFollowTheOptions) {
  struct Case {
    OpenPanelOptions options;
    QFileDialog::FileMode mode;
    bool dirsOnly;
    bool readOnly;
    bool dontResolve;
  };
  const std::vector<Case> cases = {
      {kOpenPanelChooseFiles, QFileDialog::ExistingFile, false, true, true},
      {kOpenPanelChooseFiles | kOpenPanelChooseFolders, QFileDialog::ExistingFile, false, true, true},
      {kOpenPanelChooseFolders | kOpenPanelCreateFolders, QFileDialog::Directory, true, false, true},
      {kOpenPanelChooseFiles | kOpenPanelResolveAliases, QFileDialog::ExistingFile, false, true, false},
  };
  for (Case const& c : cases) {
    std::unique_ptr<QFileDialog> dialog(
        MakeOpenPanelDialog(c.options, std::nullopt, S("Choose a source"), S("Choose"), std::nullopt));
    EXPECT_EQ(dialog->fileMode(), c.mode) << c.options;
    EXPECT_EQ(dialog->testOption(QFileDialog::ShowDirsOnly), c.dirsOnly) << c.options;
    EXPECT_EQ(dialog->testOption(QFileDialog::ReadOnly), c.readOnly) << c.options;
    EXPECT_EQ(dialog->testOption(QFileDialog::DontResolveSymlinks), c.dontResolve) << c.options;
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->windowTitle(), "Choose a source");
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Choose");
  }
  std::unique_ptr<QFileDialog> typed(
      MakeOpenPanelDialog(kOpenPanelChooseFiles, S("encrypted"), std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(typed->nameFilters(), QStringList{"*.encrypted"});
}

TEST(FilePanelsTest, AnApplicationModalPanelHoldsANullModalWindowWhileItRuns) {
  Main::Testing::ScratchFolder folder;
  bool hadNullTop = false;
  AnswerModalWidgetWhenUp([&](QWidget* modal) {
    WindowAppServices* services = GetWindowAppServices();
    hadNullTop = services->HasModalWindows() && services->GetTopModalWindowQ() == nullptr;
    qobject_cast<QFileDialog*>(modal)->reject();
  });
  Outcome outcome;
  RunOpenPanel(kPanelApplicationModal, nullptr, kOpenPanelChooseFiles, std::nullopt, std::nullopt, std::nullopt,
               S(folder.Get()), outcome.Completion());
  EXPECT_TRUE(hadNullTop);
  EXPECT_FALSE(GetWindowAppServices()->HasModalWindows());
  EXPECT_EQ(outcome.calls, 1);
}

TEST(FilePanelsTest, SavePanelTakesTheTypedNameWithTheAllowedType) {
  Main::Testing::ScratchFolder folder;
  QFileDialog* seen = nullptr;
  QString title;
  QString prompt;
  AnswerModalWidgetWhenUp([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    seen = dialog;
    title = dialog->windowTitle();
    prompt = dialog->labelText(QFileDialog::Accept);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->setDirectory(Native(folder.Get()));
    dialog->selectFile("Secret Key");
    PressAccept(dialog);
  });
  Outcome outcome;
  RunSavePanel(kPanelApplicationModal, nullptr, S("key"), S("Export Secret Key"), S("Export"),
               outcome.Completion());
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(title, "Export Secret Key");
  EXPECT_EQ(prompt, "Export");
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.path, folder / "Secret Key.key");

  Outcome cancelled;
  ChooseInPanel(std::nullopt);
  RunSavePanel(kPanelApplicationModal, nullptr, std::nullopt, std::nullopt, std::nullopt, cancelled.Completion());
  EXPECT_EQ(cancelled.calls, 1);
  EXPECT_EQ(cancelled.path, std::nullopt);
}

TEST(FilePanelsTest, AnAllowedFileTypeIsTheOnlyTypeTaken) {
  Main::Testing::ScratchFolder folder;
  folder.MakeFile("a.txt");
  folder.MakeFile("b.KEY");
  struct Case {
    char const* name;
    bool save;
    std::string typed;  // in the panel's folder
    std::optional<std::string> expected;  // none: the panel stays up
  };
  const std::vector<Case> cases = {
      {"open: a file of another type", false, "a.txt", std::nullopt},
      {"open: the type in another case", false, "b.KEY", "b.KEY"},
      {"save: another type gets the type added", true, "Secret Key.txt", "Secret Key.txt.key"},
      {"save: the type in another case", true, "Secret Key.KEY", "Secret Key.KEY"},
      {"save: no type gets the type", true, "Secret Key", "Secret Key.key"},
  };
  for (Case const& c : cases) {
    bool stayedUp = false;
    AnswerModalWidgetWhenUp([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->setDirectory(Native(folder.Get()));
      dialog->selectFile(Native(c.typed));
      QMetaObject::invokeMethod(dialog, "accept");
      stayedUp = dialog->isVisible();
      if (stayedUp) {
        dialog->reject();
      }
    });
    Outcome outcome;
    if (c.save) {
      RunSavePanel(kPanelApplicationModal, nullptr, S("key"), std::nullopt, std::nullopt, outcome.Completion());
    } else {
      RunOpenPanel(kPanelApplicationModal, nullptr, kOpenPanelChooseFiles | kOpenPanelChooseFolders, S("key"),
                   std::nullopt, std::nullopt, S(folder.Get()), outcome.Completion());
    }
    EXPECT_EQ(outcome.calls, 1) << c.name;
    EXPECT_EQ(stayedUp, !c.expected.has_value()) << c.name;
    EXPECT_EQ(outcome.path, c.expected ? std::optional<std::string>(folder / *c.expected) : std::nullopt) << c.name;
  }

  // The question before replacing an item asks about the name that is saved.
  folder.MakeFile("Old.txt.key");
  QString question;
  AnswerModalWidgetWhenUp([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(Native(folder.Get()));
    dialog->selectFile("Old.txt");
    AnswerModalWidgetWhenUp([&](QWidget* asking) {
      auto* box = qobject_cast<QMessageBox*>(asking);
      ASSERT_NE(box, nullptr);
      question = box->text();
      box->button(QMessageBox::Yes)->click();
    });
    QMetaObject::invokeMethod(dialog, "accept");
  });
  Outcome replaced;
  RunSavePanel(kPanelApplicationModal, nullptr, S("key"), std::nullopt, std::nullopt, replaced.Completion());
  EXPECT_TRUE(question.contains("Old.txt.key")) << question.toStdString();
  EXPECT_EQ(replaced.path, folder / "Old.txt.key");
}

TEST(FilePanelsTest, NamesThatAreNotUtf8AreRefused) {
  Main::Testing::ScratchFolder folder;
  const std::string bad = "bad\xff\xfe";
  MakeRawFile(folder / (bad + ".txt"));
  folder.MakeFolder(bad);
  // A real U+FFFD in a name is valid UTF-8 and stays usable.
  const std::string replacement = "real\xef\xbf\xbd";
  MakeRawFile(folder / replacement);

  struct Case {
    char const* name;
    std::string path;
    bool mustExist;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"a file named with bad bytes", folder / (bad + ".txt"), true, false},
      {"a new name in a folder named with bad bytes", folder / (bad + "/new.txt"), false, false},
      {"a file named with U+FFFD", folder / replacement, true, true},
      {"a new name with U+FFFD in a good folder", folder / "new\xef\xbf\xbd.txt", false, true},
      {"a plain new name", folder / "plain.txt", false, true},
  };
  for (Case const& c : cases) {
    const std::optional<FileSystem::Path> path = MakePathQFromPanelText(Native(c.path), c.mustExist);
    EXPECT_EQ(path.has_value(), c.accepted) << c.name;
    if (path && c.path.find("\xef\xbf\xbd") == std::string::npos) {
      EXPECT_EQ(path->GetStdString(), c.path) << c.name;
    }
  }
  EXPECT_EQ(MakePathQFromPanelText(QString(), false), std::nullopt);

  // The open panel keeps its button disabled for such a name; accepted all
  // the same (a double click), the panel ends with no path.
  Outcome opened;
  ChooseInPanel(folder / (bad + ".txt"), false);
  RunOpenPanel(kPanelApplicationModal, nullptr, kOpenPanelChooseFiles, std::nullopt, std::nullopt, std::nullopt,
               S(folder.Get()), opened.Completion());
  EXPECT_EQ(opened.calls, 1);
  EXPECT_EQ(opened.path, std::nullopt);

  Outcome saved;
  ChooseInPanel(folder / (bad + "/new.txt"), false);
  RunSavePanel(kPanelApplicationModal, nullptr, std::nullopt, std::nullopt, std::nullopt, saved.Completion());
  EXPECT_EQ(saved.calls, 1);
  EXPECT_EQ(saved.path, std::nullopt);
}

TEST(FilePanelsTest, ASheetPanelMarksItsWindowUntilItEnds) {
  Testing::AnimatorScope animator;
  Main::Testing::ScratchFolder folder;
  folder.MakeFile("a.txt");
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  window->MakeKeyAndOrderFront();
  Outcome outcome;
  RunOpenPanel(kPanelSheet, window.get(), kOpenPanelChooseFiles, std::nullopt, std::nullopt, std::nullopt,
               S(folder.Get()), outcome.Completion());
  // The panel runs without blocking the caller.
  EXPECT_EQ(outcome.calls, 0);
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->parentWidget(), NativeWindowFromWindow(window.get()));
  EXPECT_FALSE(window->IsInteractionAllowed());
  dialog->selectFile(Native(folder / "a.txt"));
  PressAccept(dialog);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.path, folder / "a.txt");
  EXPECT_TRUE(window->IsInteractionAllowed());
  window->Close();
}

// A sheet holds its window until it ends; when that hold is the last one,
// the window goes while the ended panel is being deleted, and must not take
// the panel with it a second time.
TEST(FilePanelsTest, ASheetPanelHoldingTheLastReferenceToItsWindowEndsCleanly) {
  Testing::AnimatorScope animator;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  window->MakeKeyAndOrderFront();
  std::weak_ptr<WindowImp> const watched = window;
  Outcome outcome;
  RunOpenPanel(kPanelSheet, window.get(), kOpenPanelChooseFiles, std::nullopt, std::nullopt, std::nullopt,
               std::nullopt, outcome.Completion());
  QPointer<QFileDialog> dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  ASSERT_FALSE(dialog.isNull());
  window.reset();
  EXPECT_FALSE(watched.expired());
  dialog->reject();
  EXPECT_EQ(outcome.calls, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
  EXPECT_TRUE(watched.expired());
}

TEST(FilePanelsTest, AModelessPanelReportsWhenItEnds) {
  Outcome outcome;
  RunSavePanel(kPanelModeless, nullptr, std::nullopt, std::nullopt, std::nullopt, outcome.Completion());
  EXPECT_EQ(outcome.calls, 0);
  QFileDialog* dialog = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* candidate = qobject_cast<QFileDialog*>(widget); candidate != nullptr && candidate->isVisible()) {
      dialog = candidate;
    }
  }
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
  dialog->reject();
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.path, std::nullopt);
}

TEST(FilePanelsDeathTest, BrokenArguments) {
  auto const completion = [](std::optional<FileSystem::Path>) {};
  EXPECT_DEATH(RunOpenPanel(kPanelSheet, nullptr, kOpenPanelChooseFiles, std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt, completion),
               "Check failed");
  EXPECT_DEATH(RunOpenPanel(kPanelModeless, nullptr, kOpenPanelChooseFiles, std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, {}),
               "Check failed");
  EXPECT_DEATH(RunOpenPanel(kPanelModeless, nullptr, kOpenPanelCreateFolders | kOpenPanelResolveAliases,
                            std::nullopt, std::nullopt, std::nullopt, std::nullopt, completion),
               "Check failed");
  EXPECT_DEATH(RunOpenPanel(kPanelModeless, nullptr, kOpenPanelChooseFolders, S("zip"), std::nullopt, std::nullopt,
                            std::nullopt, completion),
               "Check failed");
  EXPECT_DEATH(RunSavePanel(kPanelSheet, nullptr, std::nullopt, std::nullopt, std::nullopt, completion),
               "Check failed");
  EXPECT_DEATH(RunSavePanel(kPanelModeless, nullptr, std::nullopt, std::nullopt, std::nullopt, {}),
               "Check failed");
}

}  // namespace
}  // namespace Main::Ui
