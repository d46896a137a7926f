#include "Ui/ExistingPlace/TitleCnode.hpp"

#include <utility>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/Shared/PlaceFieldParts.hpp"

namespace Main::Ui::ExistingPlace {

Main::String EffectiveTitle(Core::Place const& place, Main::String const& text) {
  Main::String trimmed = Trim(text, true, true);
  if (!trimmed.GetStdString().empty()) {
    return trimmed;
  }
  if (place.source) {
    Core::PlacePathAnalysis const analysis = Core::AnalyzePlacePath(*place.source);
    // A name of white space only (a folder named " ") would make a blank
    // title: the stored one stays.
    if (!analysis.issue && analysis.name && !Trim(analysis.name->GetString(), true, true).GetStdString().empty()) {
      return analysis.name->GetString();
    }
  }
  return place.title;
}

std::shared_ptr<TitleCnode> TitleCnode::Create(std::weak_ptr<TitleCnodeDelegate> delegate, CoreGetter getCore) {
  return MakeShared<TitleCnodeImp>(std::move(delegate), std::move(getCore));
}

TitleCnodeImp::TitleCnodeImp(std::weak_ptr<TitleCnodeDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

std::shared_ptr<TitleCnodeDelegate> TitleCnodeImp::LockDelegate() const { return LockWeakDelegateChecked(delegate_); }

void TitleCnodeImp::PostInit() {
  Initable::PostInit();
  std::shared_ptr<TitleCnodeDelegate> const delegate = LockDelegate();
  label_ = LabelView::Make();
  label_->SetText(AppendColon(Main::String("Title")));
  delegate->TitleCnode_AddView(label_, Main::String("TitleLabel"));
  textField_ = TextFieldView::Make();
  textField_->SetDelegate(std::dynamic_pointer_cast<TextFieldView::Delegate>(shared_from_this()));
  SetAccessibleName(textField_.get(), Main::String("Title"));
  delegate->TitleCnode_AddView(textField_, Main::String("TitleTextField"));
}

void TitleCnodeImp::Engage() {
  ListenToPlacesCnode(getCore_, shared_from_this());
  UpdateTitleField();
}

void TitleCnodeImp::Disengage() { StopListeningToPlacesCnode(getCore_, shared_from_this()); }

TextFieldView::Instance* TitleCnodeImp::GetTextField() { return textField_.get(); }

void TitleCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                            std::shared_ptr<Changeflow::NodeBase> const& source, Main::String const&,
                                            Main::String const& matchedKey, Changeflow::SignalData const&) {
  if (IsPlacesCnodeChangeToShow(getCore_, shared_from_this(), context, source, matchedKey)) {
    UpdateTitleField();
  }
}

void TitleCnodeImp::TextFieldView_HandleTextChanged(TextFieldView::Instance* field) {
  CHECK(field == textField_.get());
  std::shared_ptr<TitleCnodeDelegate> const delegate = LockDelegate();
  Core::Place const& place = RequireCore(getCore_)->GetPlacesCnode()->GetPlace(delegate->TitleCnode_GetPlaceId());
  delegate->TitleCnode_SetIntermediateTitle(EffectiveTitle(place, textField_->GetText()));
}

void TitleCnodeImp::TextFieldView_HandleUnfocused(TextFieldView::Instance* field) {
  CHECK(field == textField_.get());
  Commit();
}

void TitleCnodeImp::UpdateTitleField() {
  std::shared_ptr<TitleCnodeDelegate> const delegate = LockDelegate();
  // The field skips a text it already shows, so the cursor stays put.
  textField_->SetText(RequireCore(getCore_)->GetPlacesCnode()->GetPlace(delegate->TitleCnode_GetPlaceId()).title);
}

void TitleCnodeImp::Commit() {
  std::shared_ptr<TitleCnodeDelegate> const delegate = LockDelegate();
  std::shared_ptr<Core::PlacesCnode> const places = RequireCore(getCore_)->GetPlacesCnode();
  Core::PlaceId const placeId = delegate->TitleCnode_GetPlaceId();
  Core::Place place = places->GetPlace(placeId);
  Main::String const title = EffectiveTitle(place, textField_->GetText());
  delegate->TitleCnode_SetIntermediateTitle(title);
  if (textField_->GetText().GetStdString() != title.GetStdString()) {
    textField_->SetText(title);
  }
  if (place.title.GetStdString() != title.GetStdString()) {
    place.title = title;
    Changeflow::ContextPtr const context = Changeflow::MakeContext(shared_from_this());
    places->Update(*context, placeId, std::move(place));
  }
}

}  // namespace Main::Ui::ExistingPlace
