#include "Ui/Shared/BackupKindFieldCnode.hpp"

#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/Shared/PlaceFieldParts.hpp"

namespace Main::Ui {

std::shared_ptr<PlaceBackupKindCnode> PlaceBackupKindCnodeImp::Make(
    std::weak_ptr<PlaceBackupKindCnodeDelegate> delegate, CoreGetter getCore) {
  return MakeShared<PlaceBackupKindCnodeImp>(std::move(delegate), std::move(getCore));
}

PlaceBackupKindCnodeImp::PlaceBackupKindCnodeImp(std::weak_ptr<PlaceBackupKindCnodeDelegate> delegate,
                                                 CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

std::shared_ptr<PlaceBackupKindCnodeDelegate> PlaceBackupKindCnodeImp::LockDelegate() const {
  return LockWeakDelegateChecked(delegate_);
}

void PlaceBackupKindCnodeImp::PostInit() {
  Initable::PostInit();
  std::shared_ptr<PlaceBackupKindCnodeDelegate> const delegate = LockDelegate();

  label_ = LabelView::Make();
  label_->SetText(AppendColon(Main::String("Back up as")));
  delegate->PlaceBackupKindCnode_AddView(label_, Main::String("BackupKindLabel"));

  popUp_ = DropdownView::Make();
  popUp_->SetDelegate(std::dynamic_pointer_cast<DropdownView::Delegate>(shared_from_this()));
  // An entry's index is its kind's value.
  std::vector<Main::String> titles;
  Core::EnumerateBackupKinds([&titles](Core::BackupKind kind) {
    std::optional<Main::String> title = Core::MakeBackupKindToTitleDmap().FindQ(kind);
    CHECK(title.has_value());
    CHECK(static_cast<size_t>(kind) == titles.size());
    titles.push_back(std::move(*title));
  });
  popUp_->SetTitles(std::move(titles));
  // The label in front names it, as it names a text field.
  SetAccessibleName(popUp_.get(), Main::String("Back up as"));
  delegate->PlaceBackupKindCnode_AddView(popUp_, Main::String("BackupKindPopUp"));
}

void PlaceBackupKindCnodeImp::Engage() {
  ListenToPlacesCnode(getCore_, shared_from_this());
  Refresh();
}

void PlaceBackupKindCnodeImp::Disengage() { StopListeningToPlacesCnode(getCore_, shared_from_this()); }

void PlaceBackupKindCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                                      std::shared_ptr<Changeflow::NodeBase> const& source,
                                                      Main::String const&, Main::String const& matchedKey,
                                                      Changeflow::SignalData const&) {
  if (IsPlacesCnodeChangeToShow(getCore_, shared_from_this(), context, source, matchedKey)) {
    Refresh();
  }
}

void PlaceBackupKindCnodeImp::HandleDropdownSelectionChanged(DropdownView::Instance* sender) {
  CHECK(sender == popUp_.get());
  std::optional<int64_t> const index = popUp_->GetSelectedIndexQ();
  CHECK(index.has_value());
  CHECK(*index >= 0 && *index < static_cast<int64_t>(Core::BackupKind::EndMarker));
  // Every choice goes to the delegate, the kind already held included.
  LockDelegate()->PlaceBackupKindCnode_Edit(static_cast<Core::BackupKind>(*index));
}

void PlaceBackupKindCnodeImp::Refresh() {
  Core::BackupKind const kind = LockDelegate()->PlaceBackupKindCnode_GetBackupKind();
  CHECK(kind == Core::BackupKind::Encrypted || kind == Core::BackupKind::Zip);
  popUp_->SetSelectedIndexQ(static_cast<int64_t>(kind));
}

}  // namespace Main::Ui
