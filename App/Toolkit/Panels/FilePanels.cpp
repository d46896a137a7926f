#include "Toolkit/Panels/FilePanels.hpp"

#include <sys/stat.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "Platform/FileStatus.hpp"
#include "Platform/PathQueries.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowAppServices.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

bool ItemExists(std::string const& bytes) {
  return Platform::GetItemTypeWithoutFollowing(bytes) != Platform::ItemType::Missing;
}

// The folder a path goes into, as bytes: up to its last separator ("/" for a
// top-level name, "." for a bare name).
std::string ContainingFolderBytes(std::string bytes) {
  while (bytes.size() > 1 && bytes.back() == '/') {
    bytes.pop_back();
  }
  const size_t slash = bytes.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? std::string("/") : bytes.substr(0, slash);
}

bool IsFolder(QString const& text) {
  const std::optional<Platform::FileStatus> status =
      Platform::GetFileStatusQ(QFile::encodeName(text).toStdString(), true);
  return status && S_ISDIR(status->mode);
}

// Qt's accessibility makes an interface for each cell of the panel's item
// views that assistive technology asks for; the tree view (the panel's detail
// view) makes a new one at each asking, and Qt's cache of interfaces keeps
// those until the application ends. Each cell holds a persistent index of the
// panel's model. The detail view, hidden in List mode, answers from the rows
// it laid out before the model sorted them, so a cell's index can name its
// item at a row the item no longer has; the model's next sort moves it onto
// another index of the same item, and when that other one goes, the model
// forgets both (seen in the bookkeeping of a real panel). The model's end then
// leaves the cell's index pointing at the freed model, which the cache's end,
// in ~QApplication, reaches into. So the model of a panel whose cells are in
// Qt's cache outlives the panel, and the cache: it is deleted by a routine of
// the application's end that runs after the cache's.
std::vector<QFileSystemModel*>& ModelsKeptPastAccessibility() {
  static std::vector<QFileSystemModel*> models;
  return models;
}

void DeleteModelsKeptPastAccessibility() {
  for (QFileSystemModel* model : ModelsKeptPastAccessibility()) {
    delete model;
  }
  ModelsKeptPastAccessibility().clear();
}

// The application's end runs its routines round after round, each round those
// added during the one before; the cache's own is in the first round, since
// the cache was made before it held any cell.
void DeleteModelsKeptPastAccessibilityNextRound() { qAddPostRoutine(DeleteModelsKeptPastAccessibility); }

// A kept model outlives its panel, and so its panel's icon provider: it takes
// this one instead, and stops watching the folders it read.
void KeepModelPastAccessibility(QFileSystemModel* model) {
  static QFileIconProvider iconProvider;
  if (ModelsKeptPastAccessibility().empty()) {
    qAddPostRoutine(DeleteModelsKeptPastAccessibilityNextRound);
  }
  model->setParent(nullptr);
  model->setIconProvider(&iconProvider);
  model->setOption(QFileSystemModel::DontWatchForChanges);
  ModelsKeptPastAccessibility().push_back(model);
}

// Stands for nothing: taken into Qt's cache of interfaces and let go at once,
// to learn the number the cache gives next.
class AccessibleNumberProbe final : public QAccessibleInterface {
 public:
  bool isValid() const override { return false; }
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(QAccessibleInterface const*) const override { return -1; }
  QString text(QAccessible::Text) const override { return {}; }
  void setText(QAccessible::Text, QString const&) override {}
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::NoRole; }
  QAccessible::State state() const override { return {}; }
};

// Qt's cache numbers its interfaces in the order it takes them in (coming
// round to the start again only after some two thousand million): the
// interfaces taken in from now on have numbers from the one this answers.
QAccessible::Id NextAccessibleId() {
  QAccessible::Id const id = QAccessible::registerAccessibleInterface(new AccessibleNumberProbe);
  QAccessible::deleteAccessibleInterface(id);
  return id + 1;
}

// Whether Qt's cache holds a cell of a view of the model among the interfaces
// it took in from the number `first` on, however and whenever they were made.
bool AccessibilityCacheHoldsCellsOf(QAbstractItemModel const* model, QAccessible::Id first) {
  QAccessible::Id const end = NextAccessibleId();
  if (end < first) {
    // The numbers came round meanwhile: any interface may be one.
    return true;
  }
  for (QAccessible::Id id = first; id < end; ++id) {
    QAccessibleInterface* const access = QAccessible::accessibleInterface(id);
    QAccessibleTableCellInterface* const cell = access != nullptr ? access->tableCellInterface() : nullptr;
    QAccessibleInterface* const table = cell != nullptr ? cell->table() : nullptr;
    auto const* const view = table != nullptr ? qobject_cast<QAbstractItemView const*>(table->object()) : nullptr;
    if (view != nullptr && view->model() == model) {
      return true;
    }
  }
  return false;
}

class PanelDialog : public QFileDialog {
 public:
  // Made with the number Qt's accessibility cache gives next, learnt before
  // the dialog: every interface of its item views has that number or a later one.
  PanelDialog(bool save, QAccessible::Id firstAccessibleId) : save_(save), firstAccessibleId_(firstAccessibleId) {
    setOption(QFileDialog::DontUseNativeDialog, true);
  }
  ~PanelDialog() override {
    for (QFileSystemModel* model : findChildren<QFileSystemModel*>()) {
      if (AccessibilityCacheHoldsCellsOf(model, firstAccessibleId_)) {
        KeepModelPastAccessibility(model);
      }
    }
  }
  PanelDialog(PanelDialog const&) = delete;
  PanelDialog& operator=(PanelDialog const&) = delete;

  // An open panel that can choose files and folders: a folder chosen with
  // the accept button is the answer (a double click still enters it).
  bool choosesFilesAndFolders = false;
  // The one file type the panel takes: an open panel chooses no other file,
  // a save panel's name always ends with it.
  std::optional<QString> allowedType;
  // Set when the chosen name was refused; the panel then ends like a cancel.
  bool refused = false;

  void accept() override {
    if (save_) {
      AddAllowedExtensionIfMissing();
    }
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
      const QString& text = files.front();
      if (!MakePathQFromPanelText(text, !save_)) {
        refused = true;
        done(QDialog::Rejected);
        return;
      }
      if (!save_ && (choosesFilesAndFolders || allowedType)) {
        const bool folder = IsFolder(text);
        if (choosesFilesAndFolders && folder) {
          done(QDialog::Accepted);
          return;
        }
        if (allowedType && !folder && !HasAllowedExtension(text)) {
          // The name filter only hides such files; a typed name is no choice either.
          return;
        }
      }
    }
    QFileDialog::accept();
  }

  std::optional<FileSystem::Path> MakeResultQ(int response) const {
    if (response != QDialog::Accepted || refused) {
      return std::nullopt;
    }
    const QStringList files = selectedFiles();
    if (files.isEmpty()) {
      return std::nullopt;
    }
    return MakePathQFromPanelText(files.front(), !save_);
  }

 private:
  bool HasAllowedExtension(QString const& text) const {
    return text.endsWith(QLatin1Char('.') + *allowedType, Qt::CaseInsensitive);
  }

  // The default suffix goes only to a name without a dot: "Key.backup" gets
  // the type too. The name typed is extended, so that the question before
  // replacing an item asks about the name that is saved.
  void AddAllowedExtensionIfMissing() {
    const QStringList files = selectedFiles();
    if (!allowedType || files.isEmpty() || HasAllowedExtension(files.front()) || IsFolder(files.front())) {
      return;
    }
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit != nullptr && !edit->text().isEmpty()) {
      edit->setText(edit->text() + QLatin1Char('.') + *allowedType);
    }
  }

  bool save_;
  QAccessible::Id firstAccessibleId_;
};

PanelDialog* MakeOpenPanelDialogImp(OpenPanelOptions options, std::optional<Main::String> const& allowedFileType,
                                    std::optional<Main::String> const& message,
                                    std::optional<Main::String> const& prompt,
                                    std::optional<Main::String> const& initialDirectory) {
  const bool folders = (options & kOpenPanelChooseFolders) != 0;
  const bool files = (options & kOpenPanelChooseFiles) != 0;
  CHECK(folders || files);
  CHECK(!allowedFileType || files);
  auto* dialog = new PanelDialog(false, NextAccessibleId());
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  if (files) {
    // One item only, always; folders are then taken by the accept hook.
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->choosesFilesAndFolders = folders;
  } else {
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
  }
  if (allowedFileType) {
    dialog->setNameFilter(QStringLiteral("*.") + MakeQString(*allowedFileType));
    dialog->allowedType = MakeQString(*allowedFileType);
  }
  dialog->setOption(QFileDialog::ReadOnly, (options & kOpenPanelCreateFolders) == 0);
  if (initialDirectory) {
    dialog->setDirectory(MakeQString(*initialDirectory));
  }
  if (message) {
    dialog->setWindowTitle(MakeQString(*message));
  }
  if (prompt) {
    dialog->setLabelText(QFileDialog::Accept, MakeQString(*prompt));
  }
  dialog->setOption(QFileDialog::DontResolveSymlinks, (options & kOpenPanelResolveAliases) == 0);
  return dialog;
}

PanelDialog* MakeSavePanelDialogImp(std::optional<Main::String> const& allowedFileType,
                                    std::optional<Main::String> const& title,
                                    std::optional<Main::String> const& prompt) {
  auto* dialog = new PanelDialog(true, NextAccessibleId());
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  if (allowedFileType) {
    dialog->setNameFilter(QStringLiteral("*.") + MakeQString(*allowedFileType));
    dialog->setDefaultSuffix(MakeQString(*allowedFileType));
    dialog->allowedType = MakeQString(*allowedFileType);
  }
  if (title) {
    dialog->setWindowTitle(MakeQString(*title));
  }
  if (prompt) {
    dialog->setLabelText(QFileDialog::Accept, MakeQString(*prompt));
  }
  return dialog;
}

// Runs the dialog in the presentation and hands its result to the completion
// once it ends. The dialog is deleted after that.
void RunPanel(PanelDialog* dialog, PanelPresentation presentation, Window* window, PanelCompletion completion) {
  if (presentation == kPanelApplicationModal) {
    std::unique_ptr<PanelDialog> owned(dialog);
    owned->setWindowModality(Qt::ApplicationModal);
    // A null entry on the modal-window stack: no window takes input meanwhile.
    GetWindowAppServices()->PushModalWindow(nullptr);
    const int response = owned->exec();
    GetWindowAppServices()->RemoveModalWindow(nullptr);
    std::optional<FileSystem::Path> result = owned->MakeResultQ(response);
    owned.reset();
    completion(std::move(result));
    return;
  }
  if (presentation == kPanelSheet) {
    QWidget* native = NativeWindowFromWindow(window);
    // The dialog is a child of the window: hold the window until it ends.
    std::shared_ptr<Window> held = window->GetSharedPtr();
    dialog->setParent(native, dialog->windowFlags());
    dialog->setWindowModality(Qt::WindowModal);
    WindowImp::InternalFromWindow(window)->BeginAttachedSheet(nullptr);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, held, completion = std::move(completion)](int response) {
                       // QDialog has hidden the panel by now.
                       WindowImp::InternalFromWindow(held.get())->EndAttachedSheet(nullptr);
                       std::optional<FileSystem::Path> result = dialog->MakeResultQ(response);
                       // The hold on the window ends while the panel is being
                       // deleted; were it the last one, the window would take
                       // its child panel down a second time.
                       dialog->setParent(nullptr);
                       dialog->deleteLater();
                       completion(std::move(result));
                     });
    dialog->open();
    return;
  }
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, completion = std::move(completion)](int response) {
    std::optional<FileSystem::Path> result = dialog->MakeResultQ(response);
    dialog->deleteLater();
    completion(std::move(result));
  });
  dialog->setWindowModality(Qt::NonModal);
  dialog->show();
}

}  // namespace

std::optional<FileSystem::Path> MakePathQFromPanelText(QString const& text, bool mustExist) {
  if (text.isEmpty()) {
    return std::nullopt;
  }
  std::string bytes = QFile::encodeName(text).toStdString();
  if (text.contains(QChar(kReplacementCharacter))) {
    const bool named = mustExist ? ItemExists(bytes) : ItemExists(ContainingFolderBytes(bytes));
    if (!named) {
      return std::nullopt;
    }
  }
  return FileSystem::MakePathQFromBytes(std::move(bytes));
}

QFileDialog* MakeOpenPanelDialog(OpenPanelOptions options, std::optional<Main::String> const& allowedFileType,
                                 std::optional<Main::String> const& message, std::optional<Main::String> const& prompt,
                                 std::optional<Main::String> const& initialDirectory) {
  return MakeOpenPanelDialogImp(options, allowedFileType, message, prompt, initialDirectory);
}

QFileDialog* MakeSavePanelDialog(std::optional<Main::String> const& allowedFileType,
                                 std::optional<Main::String> const& title, std::optional<Main::String> const& prompt) {
  return MakeSavePanelDialogImp(allowedFileType, title, prompt);
}

void RunOpenPanel(PanelPresentation presentation, Window* window, OpenPanelOptions options,
                  std::optional<Main::String> const& allowedFileType, std::optional<Main::String> const& message,
                  std::optional<Main::String> const& prompt, std::optional<Main::String> const& initialDirectory,
                  PanelCompletion completion) {
  CHECK(presentation != kPanelSheet || window != nullptr);
  CHECK(static_cast<bool>(completion));
  PanelDialog* dialog = MakeOpenPanelDialogImp(options, allowedFileType, message, prompt, initialDirectory);
  RunPanel(dialog, presentation, window, std::move(completion));
}

void RunSavePanel(PanelPresentation presentation, Window* window, std::optional<Main::String> const& allowedFileType,
                  std::optional<Main::String> const& title, std::optional<Main::String> const& prompt,
                  PanelCompletion completion) {
  CHECK(presentation != kPanelSheet || window != nullptr);
  CHECK(static_cast<bool>(completion));
  PanelDialog* dialog = MakeSavePanelDialogImp(allowedFileType, title, prompt);
  RunPanel(dialog, presentation, window, std::move(completion));
}

}  // namespace Main::Ui
