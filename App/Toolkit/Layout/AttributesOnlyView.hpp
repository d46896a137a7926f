// A view that exists only for the layout engine: its layout attribute set,
// the values it supplies and the last frame it was given are real; the rest
// of the view interface does nothing. Tools and tests use it to lay out a
// text without widgets.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Toolkit/View/View.hpp"

namespace Main::Ui::Framer {

class AttributesOnlyView : public View {
 public:
  // Answers GetLayoutAttributeValue; without one every supplied value is 0.
  using ValueFunction = std::function<double(LayoutAttributeName const&,
                                             std::unordered_map<LayoutAttributeName, double> const&, double)>;

  explicit AttributesOnlyView(std::shared_ptr<LayoutAttributes> attributes, ValueFunction values = {})
      : attributes_(std::move(attributes)), values_(std::move(values)) {}

  // The last frame set, and how many times one was set.
  std::optional<Rect> const& GetSetFrame() const { return frame_; }
  int GetSetFrameCount() const { return setFrameCount_; }
  void SetAttributes(std::shared_ptr<LayoutAttributes> attributes) { attributes_ = std::move(attributes); }

  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override { return attributes_; }
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override {
    return values_ ? values_(name, knownValues, pixelsPerPoint) : 0.0;
  }
  void SetFramePt(Rect frame) override {
    frame_ = frame;
    ++setFrameCount_;
  }
  Rect GetFramePt() override { return frame_.value_or(Rect{}); }
  Rect GetFramePtAlt() override { return GetFramePt(); }

  std::shared_ptr<View> GetSharedPtr() override { return nullptr; }
  std::shared_ptr<ViewDelegate> GetDelegateQ() override { return nullptr; }
  void SetDelegate(std::weak_ptr<ViewDelegate>) override {}
  std::optional<Color> const& GetBgColorQ() override { return bgColor_; }
  void SetBgColorQ(std::optional<Color> const&) override {}
  Rect GetBoundsPt() override { return {}; }
  Rect GetBoundsPtAlt() override { return {}; }
  void SetBoundsOriginPt(double, double) override {}
  uint32_t GetHitTestingMode() override { return 0; }
  void SetHitTestingMode(uint32_t) override {}
  bool IsObservingWindowFrontness() override { return false; }
  void BeginObservingWindowFrontness() override {}
  void EndObservingWindowFrontness() override {}
  double GetOpacity() override { return 1; }
  void SetOpacity(double) override {}
  bool IsVisible() override { return true; }
  void SetVisible(bool) override {}
  bool HasParent() override { return false; }
  View* GetSuperviewQ() override { return nullptr; }
  Window* GetWindowQ() override { return nullptr; }
  std::vector<std::shared_ptr<View>> const& GetSubviews() override { return subviews_; }
  void SetSubviews(std::vector<std::shared_ptr<View>>) override {}
  void InsertSubviewPtrAtIndex(View*, int64_t) override {}
  void AddSubviewPtr(View*) override {}
  void RemoveSubviewAtIndex(int64_t) override {}
  void RemoveAllSubviews() override {}
  void RemoveSubviewPtr(View*) override {}
  void ExchangeSubviewsAtIndices(int64_t, int64_t) override {}
  void MoveSubviewPtrToIndex(View*, int64_t) override {}
  void MoveSubviewPtrToBack(View*) override {}
  void MoveSubviewPtrToFront(View*) override {}
  void SetNeedsDisplay() override {}
  void InvalidateLayout() override {}
  void LayoutSubtreeIfNeeded() override {}
  std::optional<Point> GetMousePositionPtQ() override { return std::nullopt; }
  std::optional<Point> GetMouseLocalPositionPtQ() override { return std::nullopt; }
  DropTarget* GetDropTargetQ() override { return nullptr; }
  std::optional<String> GetPropertyQ(String const&) override { return std::nullopt; }
  void SetProperty(String const&, String const&) override {}
  double GetPixelsPerPoint() override { return 1; }
  bool IsInMainWindow() override { return false; }

 private:
  std::shared_ptr<LayoutAttributes> attributes_;
  ValueFunction values_;
  std::optional<Rect> frame_;
  int setFrameCount_ = 0;
  std::optional<Color> bgColor_;
  std::vector<std::shared_ptr<View>> subviews_;
};

}  // namespace Main::Ui::Framer
