// The three kinds of views in a list's document: rows and section headers,
// made by the source's makers and filled by the source, and separators, made
// by the list. All are box views, so they carry a background colour and
// subviews. The screens' rows and headers derive from RowViewImp and
// SectionHeaderViewImp.
#pragma once

#include <memory>

#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui::List {

class RowView : public virtual View {
 public:
  virtual bool IsSelected() = 0;
  virtual void SetSelected(bool selected) = 0;
  virtual bool IsHovered() = 0;
  virtual void SetHovered(bool hovered) = 0;
  // How far inside the row's bounds the rectangle lies that the keyboard
  // focus ring goes round (outside it, in the row) while the row is the list's
  // focused one.
  virtual Inset GetKeyboardFocusInsetPt() = 0;
};

class RowViewImp : public BoxView::InstanceImp, public virtual RowView {
 public:
  // Runs after every SetSelected and SetHovered, changed or not. Rows restyle
  // themselves here from IsSelected and IsHovered, calling the base first.
  virtual void HandleStateChanged();
  bool IsSelected() override;
  // A change of the flag reaches assistive technology as the row's selected state.
  void SetSelected(bool selected) override;
  bool IsHovered() override;
  void SetHovered(bool hovered) override;
  // The ring's width on every side: the ring lines the row's edges.
  Inset GetKeyboardFocusInsetPt() override;

 private:
  bool selected_ = false;
  bool hovered_ = false;
};

class SeparatorView : public virtual View {};

class SeparatorViewImp : public BoxView::InstanceImp, public virtual SeparatorView {
 public:
  // A new separator, initialised, owned by a holder that runs Deinit before deleting.
  static std::shared_ptr<SeparatorView> Make();
};

class SectionHeaderView : public virtual View {};

class SectionHeaderViewImp : public BoxView::InstanceImp, public virtual SectionHeaderView {};

}  // namespace Main::Ui::List
