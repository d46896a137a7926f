// Main::Ui::RadioView: a radio button (the style's round indicator with an
// optional caption) and the radio group that keeps at most one of its members
// selected. The facade forwards every property to the core, which keeps the
// values, drives the native container (NativeRadioView.hpp) and caches the
// measured sizes per scale. A user's click on an unselected member selects it,
// deselects the others and tells the group's delegate once; the program's own
// selection (SelectRadioView, SetSelected) tells nobody.
//
// Layout attributes: as the checkbox's (ChoiceLayout in ChoiceCaption.hpp).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/ChoiceCaption.hpp"
#include "Toolkit/Controls/NativeRadioView.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/LayoutAttributeName.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewImp.hpp"

namespace Main::Ui::RadioView {

class Group;
class Instance;

// The radio button's properties, shared by the facade and the core in this order.
class Operations {
 public:
  virtual ~Operations() = default;

  // A change within the tolerance on every side does nothing.
  virtual Inset GetClickableOutsetPt() = 0;
  virtual void SetClickableOutsetPt(Inset outset) = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual Font GetFont() = 0;
  virtual void SetFont(Font const& font) = 0;
  // Absent: no limit. A present value below 1 stops the program.
  virtual std::optional<int64_t> GetMaxLineCountQ() = 0;
  virtual void SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) = 0;
  // Absent: no caption.
  virtual std::optional<String> GetTextQ() = 0;
  virtual void SetTextQ(std::optional<String> const& textQ) = 0;
  virtual Color GetTextColor() = 0;
  virtual void SetTextColor(Color const& color) = 0;
  // Cached per scale (and width) until a property that changes them is set.
  virtual Size ComputeNaturalSizePt(double pixelsPerPoint) = 0;
  virtual double ComputeWidthBoundedHeightPt(double widthPt, double pixelsPerPoint) = 0;
};

// What only the group uses.
class InternalOperations {
 public:
  virtual ~InternalOperations() = default;

  // Null when the radio belongs to no group; a group that has gone stops the program.
  virtual Group* GetGroup() = 0;
  // Held weakly; null detaches.
  virtual void SetGroup(Group* group) = 0;
  virtual bool IsSelected() = 0;
  // Shows the selection; tells nobody.
  virtual void SetSelected(bool selected) = 0;
};

class Instance : public virtual View, public virtual Operations {};

class InstanceInternal : public virtual Interface, public virtual InternalOperations {};

class Core : public virtual ViewCore, public virtual Operations, public virtual InternalOperations {
 public:
  // The radio button's padding around its visible indicator (zero without one).
  virtual Inset GetImagePaddingPt() = 0;
  // Whether there is a caption text.
  virtual bool IsLabelUsed() = 0;
};

// Hears the user's selection in a group.
class GroupDelegate : public virtual Interface {
 public:
  virtual void HandleSelectionChanged(Group* group, Instance* selected) = 0;
};

class Group : public virtual Interface {
 public:
  // An empty group with no delegate.
  static std::shared_ptr<Group> Make();

  virtual std::shared_ptr<Group> GetSharedPtr() = 0;
  // Null when none was set; a set delegate that has gone stops the program.
  virtual std::shared_ptr<GroupDelegate> GetDelegate() = 0;
  // Held weakly; null clears it.
  virtual void SetDelegate(std::shared_ptr<GroupDelegate> delegate) = 0;
  virtual std::vector<std::shared_ptr<Instance>> GetRadioViews() = 0;
  // The old members leave the group, the new ones (which must belong to no
  // group) join it, all unselected. Tells nobody.
  virtual void SetRadioViews(std::vector<std::shared_ptr<Instance>> radioViews) = 0;
  // Null when none is selected.
  virtual Instance* GetSelectedRadioViewQ() = 0;
  // Null selects none; anything else must be a member. Tells nobody.
  virtual void SelectRadioView(Instance* radioView) = 0;
};

class GroupInternal : public virtual Interface {
 public:
  // The user selected a member (it shows itself selected already): the
  // others are deselected and the delegate hears it. Null or a non-member
  // stops the program.
  virtual void HandleRadioViewClicked(Instance* radioView) = 0;
};

class GroupImp : public std::enable_shared_from_this<GroupImp>, public virtual Group, public virtual GroupInternal {
 public:
  std::shared_ptr<Group> GetSharedPtr() override;
  std::shared_ptr<GroupDelegate> GetDelegate() override;
  void SetDelegate(std::shared_ptr<GroupDelegate> delegate) override;
  std::vector<std::shared_ptr<Instance>> GetRadioViews() override;
  void SetRadioViews(std::vector<std::shared_ptr<Instance>> radioViews) override;
  Instance* GetSelectedRadioViewQ() override;
  void SelectRadioView(Instance* radioView) override;
  void HandleRadioViewClicked(Instance* radioView) override;

 private:
  bool IsMember(Instance* radioView) const;

  OptionalWeakDelegate<GroupDelegate> delegate_;
  std::vector<std::shared_ptr<Instance>> members_;
  Instance* selected_ = nullptr;
};

// The internal side of a radio button or group; null or a foreign object stops the program.
InstanceInternal* InternalFromInstance(Instance* radioView);
GroupInternal* GroupInternalOf(Group* group);

class CoreImp : public ViewCoreImp, public virtual Core, public virtual NativeRadioViewDelegate {
 public:
  // A null delegate stops the program.
  explicit CoreImp(ViewCoreDelegate* coreDelegate);
  // Constructs, initialises and hands over a core.
  static UniquePtr<ViewCoreImp> Make(ViewCoreDelegate* coreDelegate);

  NativeViewProtocol* MakeNativeView() override;
  // The radio button reports to this core too.
  NativeViewProtocol* GetAuxiliaryNativeViewQ() override;
  // The base's state, then clickable outset, enabled, selected and caption.
  void ApplyNativeViewState() override;

  // The container, or null before PostInit and after Deinit.
  NativeRadioContainerView* GetNativeContainerQ() const;

  Inset GetClickableOutsetPt() override;
  void SetClickableOutsetPt(Inset outset) override;
  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;
  Font GetFont() override;
  void SetFont(Font const& font) override;
  std::optional<int64_t> GetMaxLineCountQ() override;
  void SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) override;
  std::optional<String> GetTextQ() override;
  void SetTextQ(std::optional<String> const& textQ) override;
  Color GetTextColor() override;
  void SetTextColor(Color const& color) override;
  Size ComputeNaturalSizePt(double pixelsPerPoint) override;
  double ComputeWidthBoundedHeightPt(double widthPt, double pixelsPerPoint) override;
  Group* GetGroup() override;
  void SetGroup(Group* group) override;
  bool IsSelected() override;
  void SetSelected(bool selected) override;
  Inset GetImagePaddingPt() override;
  bool IsLabelUsed() override;

  // NativeRadioViewDelegate
  void HandleNativeRadioViewPressed() override;

 private:
  NativeRadioContainerView* ContainerOrDie() const;

  ChoiceCaption caption_;
  OptionalWeakDelegate<Group> group_;
  bool selected_ = false;
};

class InstanceImp : public ViewImp, public virtual Instance, public virtual InstanceInternal {
 public:
  // Made once each, shared by every radio button.
  static std::shared_ptr<LayoutAttributes> MakeUnilineLayoutAttributes();
  static std::shared_ptr<LayoutAttributes> MakeMultilineLayoutAttributes();

  // The uniline set when the maximum line count is present and 1, else the multiline set.
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override;

  Inset GetClickableOutsetPt() override;
  void SetClickableOutsetPt(Inset outset) override;
  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;
  Font GetFont() override;
  void SetFont(Font const& font) override;
  std::optional<int64_t> GetMaxLineCountQ() override;
  void SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) override;
  std::optional<String> GetTextQ() override;
  void SetTextQ(std::optional<String> const& textQ) override;
  Color GetTextColor() override;
  void SetTextColor(Color const& color) override;
  Size ComputeNaturalSizePt(double pixelsPerPoint) override;
  double ComputeWidthBoundedHeightPt(double widthPt, double pixelsPerPoint) override;

  // InstanceInternal
  Group* GetGroup() override;
  void SetGroup(Group* group) override;
  bool IsSelected() override;
  void SetSelected(bool selected) override;

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;
};

// Makes the core for a facade (its core delegate), with PostInit run.
UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate);
std::shared_ptr<Instance> Make();

}  // namespace Main::Ui::RadioView
