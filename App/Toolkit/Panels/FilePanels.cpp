#include "Toolkit/Panels/FilePanels.hpp"

#include <sys/stat.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QModelIndex>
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

bool ItemExists(QString const& path) { return ItemExists(QFile::encodeName(path).toStdString()); }

// The names in a panel's field, as Qt's panel reads them: the whole text, or
// each name between double quotes when it has any.
QStringList NamesInField(QString const& text) {
  if (!text.contains(QLatin1Char('"'))) {
    return {text};
  }
  QStringList names;
  QStringList const tokens = text.split(QLatin1Char('"'));
  for (qsizetype i = 1; i < tokens.size(); i += 2) {
    names.append(tokens.at(i));
  }
  return names;
}

// The path a name in the field stands for, as Qt's panel takes it: the item
// of that name in the shown folder when there is one, else the name with a
// leading "~" for the home folder, from the shown folder when relative.
QString PathOfNameInField(QString const& shownFolder, QString const& name) {
  QString const inShownFolder = shownFolder + QLatin1Char('/') + name;
  if (ItemExists(inShownFolder)) {
    return QDir::cleanPath(inShownFolder);
  }
  QString expanded = name;
  if (name == QLatin1String("~") || name.startsWith(QLatin1String("~/"))) {
    expanded = QDir::homePath() + name.mid(1);
  }
  return QDir::cleanPath(QDir::isAbsolutePath(expanded) ? expanded : shownFolder + QLatin1Char('/') + expanded);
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
    field_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* const list = findChild<QListView*>(QStringLiteral("listView"));
    model_ = findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model"));
    CHECK(field_ != nullptr && list != nullptr && list->selectionModel() != nullptr && model_ != nullptr);
    selections_ = list->selectionModel();
    // As a path is typed, Qt's panel selects the item each text names (the
    // folders on the way to it, the shown folder itself among them) and drops
    // the items the text no longer names only while the field has the focus:
    // typed without it, the path left a folder selected, and Qt answers a
    // selection before the field. Here the selections the new text does not
    // name go before Qt's own handling of the text, focused or not.
    bool const ahead = QObject::disconnect(field_, SIGNAL(textChanged(QString)), this,
                                           SLOT(_q_autoCompleteFileName(QString)));
    QObject::connect(field_, &QLineEdit::textChanged, this, [this] {
      if (!field_->text().isEmpty()) {
        KeepSelectedOnlyWhatTheFieldNames();
      }
    });
    if (ahead) {
      QObject::connect(field_, SIGNAL(textChanged(QString)), this, SLOT(_q_autoCompleteFileName(QString)));
    }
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
      // A folder typed in a save panel is gone into, as Qt's panel does with
      // a selected one (its default type would make the name a new file's).
      if (std::optional<QString> const folder = TypedFolderQ()) {
        setDirectory(*folder);
        field_->clear();
        return;
      }
      AddAllowedExtensionIfMissing();
    }
    LetTheFieldAnswer();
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
    QString const text = field_->text();
    if (!allowedType || text.isEmpty() || HasAllowedExtension(text)) {
      return;
    }
    field_->setText(text + QLatin1Char('.') + *allowedType);
  }

  // The paths the field's names stand for; none for an empty field.
  QStringList PathsInField() const {
    QString const text = field_->text();
    if (text.isEmpty()) {
      return {};
    }
    QString const shownFolder = directory().absolutePath();
    QStringList paths;
    for (QString const& name : NamesInField(text)) {
      if (!name.isEmpty()) {
        paths.append(PathOfNameInField(shownFolder, name));
      }
    }
    return paths;
  }

  // The items the field names that exist.
  QStringList ItemsTheFieldNames() const {
    QStringList items;
    for (QString const& path : PathsInField()) {
      if (ItemExists(path)) {
        items.append(path);
      }
    }
    return items;
  }

  std::optional<QString> TypedFolderQ() const {
    QStringList const items = ItemsTheFieldNames();
    if (items.size() == 1 && IsFolder(items.front())) {
      return items.front();
    }
    return std::nullopt;
  }

  // Drops every selected item that the field does not name.
  void KeepSelectedOnlyWhatTheFieldNames() {
    QModelIndexList named;
    for (QString const& item : ItemsTheFieldNames()) {
      QModelIndex const index = model_->index(item);
      if (index.isValid()) {
        named.append(index);
      }
    }
    QItemSelection dropped;
    for (QModelIndex const& row : selections_->selectedRows()) {
      if (!named.contains(row)) {
        dropped.select(row, row);
      }
    }
    if (!dropped.isEmpty()) {
      selections_->select(dropped, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
  }

  // What the user typed is the answer when it names an existing item, and in
  // a save panel when it names anything: a selection answers only when the
  // field is empty or names nothing (a row chosen after the text was typed).
  void LetTheFieldAnswer() {
    if (field_->text().isEmpty()) {
      return;
    }
    if (save_ || !ItemsTheFieldNames().isEmpty()) {
      KeepSelectedOnlyWhatTheFieldNames();
    }
  }

  bool save_;
  QAccessible::Id firstAccessibleId_;
  QLineEdit* field_ = nullptr;
  QFileSystemModel* model_ = nullptr;
  QItemSelectionModel* selections_ = nullptr;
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
