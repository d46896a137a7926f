// Open and save panels: what each chooses, cancelling, names that are not
// UTF-8, and the window a sheet panel marks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Support/EventLoop.hpp"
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

QLineEdit* FieldOf(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

QItemSelectionModel* SelectionsOf(QFileDialog* dialog) {
  auto* const list = dialog->findChild<QListView*>(QStringLiteral("listView"));
  return list != nullptr ? list->selectionModel() : nullptr;
}

// Selects the item at the path in the panel's views, as Qt's panel does for
// each existing item a text in its field names (the shown folder's own index
// for the shown folder), then lets the panel weigh its button. Qt's own
// answer to the change is left out: without the focus its field would show
// the names selected.
void SelectInPanel(QFileDialog* dialog, QString const& path) {
  auto* const model = dialog->findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model"));
  ASSERT_NE(model, nullptr);
  QModelIndex const index = model->index(path);
  ASSERT_TRUE(index.isValid()) << path.toStdString();
  QItemSelectionModel* const selections = SelectionsOf(dialog);
  ASSERT_NE(selections, nullptr);
  {
    QSignalBlocker const quiet(selections);
    selections->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QMetaObject::invokeMethod(dialog, "_q_updateOkButton");
}

// Puts the text in the panel's field as it stands after typing, without the
// panel's answer to each change.
void PutInField(QFileDialog* dialog, QString const& text) {
  QLineEdit* const field = FieldOf(dialog);
  ASSERT_NE(field, nullptr);
  QSignalBlocker const quiet(field);
  field->setText(text);
}

// The paths of the items selected in the panel's views.
std::vector<std::string> SelectedInPanel(QFileDialog* dialog) {
  std::vector<std::string> paths;
  for (QModelIndex const& row : SelectionsOf(dialog)->selectedRows()) {
    paths.push_back(QFile::encodeName(row.data(QFileSystemModel::FilePathRole).toString()).toStdString());
  }
  return paths;
}

enum class PanelKind { kFolder, kKeyFile, kFileOrFolder, kSaveKey };

// Runs the kind of panel on the folder, answers it with the state the test
// makes in it, and reports what the panel chose (none: it stayed up, or was
// cancelled) and the folder it shows at the end.
struct PanelRun {
  std::optional<std::string> chosen;
  bool stayedUp = false;
  std::string shownAtTheEnd;
};
PanelRun RunPanelWith(PanelKind kind, std::string const& folder, std::function<void(QFileDialog*)> const& act) {
  PanelRun run;
  AnswerModalWidgetWhenUp([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    if (kind == PanelKind::kSaveKey) {
      dialog->setDirectory(Native(folder));
    }
    act(dialog);
    run.stayedUp = dialog->isVisible();
    run.shownAtTheEnd = QFile::encodeName(dialog->directory().absolutePath()).toStdString();
    if (run.stayedUp) {
      dialog->reject();
    }
  });
  Outcome outcome;
  switch (kind) {
    case PanelKind::kFolder:
      RunOpenPanel(kPanelApplicationModal, nullptr, kOpenPanelChooseFolders | kOpenPanelCreateFolders, std::nullopt,
                   S("Select destination folder"), S("Select"), S(folder), outcome.Completion());
      break;
    case PanelKind::kKeyFile:
      RunOpenPanel(kPanelApplicationModal, nullptr, kOpenPanelChooseFiles, S("encrypted-key"), std::nullopt,
                   S("Select"), S(folder), outcome.Completion());
      break;
    case PanelKind::kFileOrFolder:
      RunOpenPanel(kPanelApplicationModal, nullptr, kOpenPanelChooseFiles | kOpenPanelChooseFolders, std::nullopt,
                   std::nullopt, std::nullopt, S(folder), outcome.Completion());
      break;
    case PanelKind::kSaveKey:
      RunSavePanel(kPanelApplicationModal, nullptr, S("encrypted-key"), std::nullopt, S("Export"),
                   outcome.Completion());
      break;
  }
  EXPECT_EQ(outcome.calls, 1);
  run.chosen = outcome.path;
  return run;
}

// A full path typed into a panel makes Qt's panel select the folders on the
// way to the item it names, the shown folder's own index among them, and Qt
// drops those only while the field has the focus: typed without it, the shown
// folder stayed selected, and Qt answered that selection before the field
// (issue 56: an extraction into the home folder instead of the folder typed,
// a key file typed in full that the import panel did not take). What the
// field names answers in every panel, however it is accepted.
TEST(FilePanelsTest, WhatTheFieldNamesAnswersOverTheShownFolderLeftSelected) {
  Main::Testing::ScratchFolder folder;
  folder.MakeFolder("Restore");
  folder.MakeFile("Key.encrypted-key");
  folder.MakeFile("notes.txt");
  struct Case {
    char const* name;
    PanelKind kind;
    std::string typed;  // absolute when it starts with "/", else in the shown folder
    bool returnInTheField;  // else the accept button (a save panel disables it for the shown folder)
    std::optional<std::string> expected;  // in the folder; none: the panel stays up
    std::string shownAtTheEnd;  // in the folder
  };
  std::string const full = folder.Get() + "/";
  std::vector<Case> const cases = {
      {"a folder panel, a full path", PanelKind::kFolder, full + "Restore", true, "Restore", ""},
      {"a folder panel, a full path, the button", PanelKind::kFolder, full + "Restore", false, "Restore", ""},
      {"a folder panel, a name", PanelKind::kFolder, "Restore", true, "Restore", ""},
      {"the key import panel, a full path", PanelKind::kKeyFile, full + "Key.encrypted-key", true,
       "Key.encrypted-key", ""},
      {"the key import panel, a name", PanelKind::kKeyFile, "Key.encrypted-key", false, "Key.encrypted-key", ""},
      {"a file-or-folder panel, a full path of a file", PanelKind::kFileOrFolder, full + "notes.txt", true,
       "notes.txt", ""},
      {"a file-or-folder panel, a full path of a folder", PanelKind::kFileOrFolder, full + "Restore", false,
       "Restore", ""},
      {"a save panel, a new name in full", PanelKind::kSaveKey, full + "New Key", true, "New Key.encrypted-key",
       ""},
      {"a save panel, a folder's name goes into it", PanelKind::kSaveKey, "Restore", true, std::nullopt,
       "Restore"},
      {"a save panel, a folder's full path goes into it", PanelKind::kSaveKey, full + "Restore", true,
       std::nullopt, "Restore"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    PanelRun const run = RunPanelWith(c.kind, folder.Get(), [&](QFileDialog* dialog) {
      // The state a path typed in full left: the shown folder selected, then
      // the item the field names when there is one.
      SelectionsOf(dialog)->clear();
      PutInField(dialog, Native(c.typed));
      SelectInPanel(dialog, Native(folder.Get()));
      std::string const named = c.typed.front() == '/' ? c.typed : folder / c.typed;
      if (std::filesystem::exists(named)) {
        SelectInPanel(dialog, Native(named));
      }
      ASSERT_EQ(dialog->selectedFiles().value(0), Native(folder.Get()));
      ASSERT_EQ(FieldOf(dialog)->text(), Native(c.typed));
      if (c.returnInTheField) {
        Testing::SendKey(FieldOf(dialog), Qt::Key_Return);
      } else {
        PressAccept(dialog);
      }
    });
    EXPECT_EQ(run.chosen, c.expected ? std::optional<std::string>(folder / *c.expected) : std::nullopt);
    EXPECT_EQ(run.stayedUp, !c.expected.has_value());
    EXPECT_EQ(run.shownAtTheEnd, c.shownAtTheEnd.empty() ? folder.Get() : folder / c.shownAtTheEnd);
  }
}

// A selection answers when the field is empty or names nothing: a row chosen
// in the list, say, after a text that names no item.
TEST(FilePanelsTest, ASelectionAnswersWhenTheFieldIsEmptyOrNamesNothing) {
  Main::Testing::ScratchFolder folder;
  folder.MakeFolder("Restore");
  folder.MakeFolder("Other");
  for (char const* typed : {"", "Nothing here", "/no/such/folder"}) {
    SCOPED_TRACE(typed);
    PanelRun const run = RunPanelWith(PanelKind::kFolder, folder.Get(), [&](QFileDialog* dialog) {
      SelectionsOf(dialog)->clear();
      PutInField(dialog, QString::fromUtf8(typed));
      SelectInPanel(dialog, Native(folder / "Restore"));
      PressAccept(dialog);
    });
    EXPECT_EQ(run.chosen, folder / "Restore");
  }
  // A save panel with an empty field goes into the folder chosen in the list.
  PanelRun const saved = RunPanelWith(PanelKind::kSaveKey, folder.Get(), [&](QFileDialog* dialog) {
    SelectionsOf(dialog)->clear();
    PutInField(dialog, QString());
    SelectInPanel(dialog, Native(folder / "Other"));
    PressAccept(dialog);
  });
  EXPECT_TRUE(saved.stayedUp);
  EXPECT_EQ(saved.shownAtTheEnd, folder / "Other");
}

// A change of the field drops the selected items it no longer names before
// the panel weighs its button, also without the field's focus (Qt's panel
// drops them only with it): a key file's full path set in the field leaves
// the key file alone selected and the button as the panel's own ("Select"),
// not Qt's "Open" for a folder.
TEST(FilePanelsTest, AChangeOfTheFieldWithoutItsFocusDropsWhatItNoLongerNames) {
  Main::Testing::ScratchFolder folder;
  folder.MakeFile("Key.encrypted-key");
  folder.MakeFolder("Restore");
  std::string const key = folder / "Key.encrypted-key";
  std::vector<std::string> selected;
  QString button;
  bool focused = true;
  RunPanelWith(PanelKind::kKeyFile, folder.Get(), [&](QFileDialog* dialog) {
    QLineEdit* const field = FieldOf(dialog);
    field->clearFocus();
    SelectionsOf(dialog)->clear();
    SelectInPanel(dialog, Native(folder.Get()));
    field->setText(Native(key));
    focused = field->hasFocus();
    selected = SelectedInPanel(dialog);
    button = dialog->labelText(QFileDialog::Accept);
  });
  EXPECT_FALSE(focused);
  EXPECT_EQ(selected, std::vector<std::string>{key});
  EXPECT_EQ(button.toStdString(), "Select");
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

// Asks every interface below this one for its name and state, as a screen
// reader walking a window does.
void ReadEveryInterface(QAccessibleInterface* access) {
  if (access == nullptr) {
    return;
  }
  (void)access->text(QAccessible::Name);
  (void)access->state();
  for (int i = 0; i < access->childCount(); ++i) {
    ReadEveryInterface(access->child(i));
  }
}

// Ends a death test's child as the program ends: the application goes (and
// Qt's routines of its end with it: the accessibility cache is deleted there),
// then the process exits with 0. The application is the one the test's main
// made; the child never returns there.
[[noreturn]] void EndTheApplicationAndExit() {
  QCoreApplication::instance()->~QCoreApplication();
  std::exit(0);
}

// Stands for a cell of Qt's tree view: Qt's cache keeps every cell it made
// until the application's end and deletes them there, each with its persistent
// index of the model; the model must still be there then. Exits with 1 when
// it is not.
class CellStandIn : public QAccessibleInterface {
 public:
  explicit CellStandIn(QAbstractItemModel* model) : model_(model) {}
  ~CellStandIn() override {
    if (model_ == nullptr) {
      std::fputs("the panel's model went before Qt's accessibility cache\n", stderr);
      std::_Exit(1);
    }
  }
  bool isValid() const override { return model_ != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return nullptr; }
  QAccessibleInterface* parent() const override { return nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(QAccessibleInterface const*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text) const override { return QString(); }
  void setText(QAccessible::Text, QString const&) override {}
  QRect rect() const override { return QRect(); }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override { return QAccessible::State(); }

 private:
  QPointer<QAbstractItemModel> model_;
};

// A save panel in List mode over a folder of a few items, up and loaded, its
// hidden detail view laid out. A hidden view leaves the layout the model's
// changes call for until something asks it for its items' places, and its
// accessibility answers from the rows it laid out: had the view last laid out
// before the folder's items came, reading it would make no cells.
QFileDialog* ShowListModeSavePanel(Main::Testing::ScratchFolder const& folder) {
  QFileDialog* const dialog = MakeSavePanelDialog(S("qvkey"), S("Export"), std::nullopt);
  auto* const model = dialog->findChild<QFileSystemModel*>();
  EXPECT_NE(model, nullptr);
  bool loaded = false;
  QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog,
                   [&loaded, &folder](QString const& path) { loaded = loaded || path == Native(folder.Get()); });
  dialog->setDirectory(Native(folder.Get()));
  dialog->setViewMode(QFileDialog::List);
  dialog->show();
  EXPECT_TRUE(TestSupport::PumpEventsUntil([&loaded] { return loaded; }));
  QObject::disconnect(model, &QFileSystemModel::directoryLoaded, dialog, nullptr);
  auto* const detailView = dialog->findChild<QTreeView*>();
  EXPECT_NE(detailView, nullptr);
  if (detailView != nullptr) {
    detailView->doItemsLayout();
  }
  return dialog;
}

void MakeFolderOfSixItems(Main::Testing::ScratchFolder const& folder) {
  for (char const* name : {"Documents", "Music", "Pictures"}) {
    folder.MakeFolder(name);
  }
  for (char const* name : {"a.txt", "b.txt", "c.qvkey"}) {
    folder.MakeFile(name);
  }
}

// Assistive technology reads a save panel's item views (every one, or only the
// cells of the detail view, hidden in List mode), the user types a whole path
// and cancels, and the program quits: the application's end must find the
// panel's model still there for the cells Qt kept, whichever views were read.
TEST(FilePanelsDeathTest, QuittingAfterAssistiveTechnologyReadAPanelEndsCleanly) {
  struct Case {
    char const* name;
    bool detailViewOnly;
  };
  for (Case const c : {Case{"every item view", false}, Case{"the detail view's cells only", true}}) {
    SCOPED_TRACE(c.name);
    Main::Testing::ScratchFolder folder;
    MakeFolderOfSixItems(folder);
    EXPECT_EXIT(
        {
          QFileDialog* const dialog = ShowListModeSavePanel(folder);
          for (QAbstractItemView* const view : dialog->findChildren<QAbstractItemView*>()) {
            if (!c.detailViewOnly || qobject_cast<QTreeView*>(view) != nullptr) {
              ReadEveryInterface(QAccessible::queryAccessibleInterface(view));
            }
          }
          // The stand-in below stands for cells the reading really made.
          QAccessibleInterface* const detailView =
              QAccessible::queryAccessibleInterface(dialog->findChild<QTreeView*>());
          if (detailView->tableInterface()->rowCount() == 0) {
            std::fputs("the detail view had laid out no rows: reading it made no cells\n", stderr);
            std::_Exit(2);
          }
          QAccessible::registerAccessibleInterface(new CellStandIn(dialog->findChild<QFileSystemModel*>()));
          auto* const name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          name->setFocus();
          for (QChar const ch : Native(folder / "k1")) {
            Testing::SendKey(name, 0, Qt::NoModifier, QString(ch));
          }
          TestSupport::PumpEventsUntilSettled();
          for (int i = 0; i < 2 && dialog->isVisible(); ++i) {
            QWidget* const focused = QApplication::focusWidget();
            Testing::SendKey(focused != nullptr ? focused : name, Qt::Key_Escape);
            QApplication::processEvents();
          }
          delete dialog;
          QApplication::processEvents();
          EndTheApplicationAndExit();
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// A panel whose item views nothing read takes its model with it, as before.
TEST(FilePanelsTest, APanelNothingReadTakesItsModelWithIt) {
  Main::Testing::ScratchFolder folder;
  MakeFolderOfSixItems(folder);
  QFileDialog* const dialog = ShowListModeSavePanel(folder);
  QPointer<QFileSystemModel> const model = dialog->findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  delete dialog;
  EXPECT_EQ(model, nullptr);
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
