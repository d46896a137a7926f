// Main::Ui::LabelView: the read-only text of every screen (titles, captions,
// explanations, field names). The facade forwards each property to the core,
// which keeps the values and drives the native label (NativeLabelView); the
// facade keeps only the text geometry it has told the layout engine, per
// scale.
//
// A label is uniline when its maximum line count is present and 1 (the
// default): it offers "nw" and "nh". Otherwise it is multiline and offers
// only "nh", computed for its "width". Both offer the first baseline
// ("nbaselineInt" / "baselineExt") and centre line ("ncenterlineInt" /
// "centerlineExt"). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "CommonCpp/String.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/NativeLabelView.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/LayoutAttributeName.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewImp.hpp"

namespace Main::Ui::LabelView {

// The label operations, shared by the facade and the core in this order.
class Operations {
 public:
  virtual ~Operations() = default;

  virtual bool GetEllipsisize() = 0;
  virtual void SetEllipsisize(bool ellipsisize) = 0;
  virtual Font GetFont() = 0;
  virtual void SetFont(Font const& font) = 0;
  virtual Halignment GetHalignment() = 0;
  virtual void SetHalignment(Halignment halignment) = 0;
  // Absent: no limit. A present value below 1 stops the program.
  virtual std::optional<int64_t> GetMaxLineCountQ() = 0;
  virtual void SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) = 0;
  virtual String GetText() = 0;
  virtual void SetText(String const& text) = 0;
  virtual Color GetTextColor() = 0;
  virtual void SetTextColor(Color const& color) = 0;
  virtual std::optional<String> GetToolTipQ() = 0;
  virtual void SetToolTipQ(std::optional<String> const& toolTipQ) = 0;
  virtual bool GetUnderline() = 0;
  virtual void SetUnderline(bool underline) = 0;
  // The measurements of the native label (NativeLabelView).
  virtual void ComputeUnboundedGeometry(double pixelsPerPoint, Size* sizePtQ, Inset* visibleTextInsetPtQ) = 0;
  virtual void ComputeWidthBoundedGeometry(double widthPt, double pixelsPerPoint, double* heightPtQ,
                                           Inset* visibleTextInsetPtQ) = 0;
  virtual Inset ComputeVisibleTextInsetPt(double pixelsPerPoint) = 0;
  virtual double ComputeFirstBaselineYPt(double pixelsPerPoint) = 0;
  virtual double ComputeFirstCenterlineYPt(double pixelsPerPoint) = 0;
};

class Instance : public virtual View, public virtual Operations {};

class Core : public virtual ViewCore, public virtual Operations {};

// Keeps the eight properties and pushes each to the native label when it
// changes (a setter given the value it holds sends nothing); a new native
// label receives all of them.
class CoreImp : public ViewCoreImp, public virtual Core {
 public:
  // A null delegate stops the program.
  explicit CoreImp(ViewCoreDelegate* coreDelegate);
  // Constructs, initialises and hands over a core.
  static UniquePtr<ViewCoreImp> Make(ViewCoreDelegate* coreDelegate);

  // The base's, then hit-testing mode 1: clicks go to the views behind.
  void PostInit() override;
  NativeViewProtocol* MakeNativeView() override;
  // The base's state, then ellipsisize, font, halignment, maximum line
  // count, text, text colour, tool tip and underline, in that order.
  void ApplyNativeViewState() override;

  // The native label, or null before PostInit and after Deinit.
  NativeLabelView* GetNativeLabelQ() const;

  bool GetEllipsisize() override;
  void SetEllipsisize(bool ellipsisize) override;
  Font GetFont() override;
  void SetFont(Font const& font) override;
  Halignment GetHalignment() override;
  void SetHalignment(Halignment halignment) override;
  std::optional<int64_t> GetMaxLineCountQ() override;
  void SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) override;
  String GetText() override;
  void SetText(String const& text) override;
  Color GetTextColor() override;
  void SetTextColor(Color const& color) override;
  std::optional<String> GetToolTipQ() override;
  void SetToolTipQ(std::optional<String> const& toolTipQ) override;
  bool GetUnderline() override;
  void SetUnderline(bool underline) override;
  void ComputeUnboundedGeometry(double pixelsPerPoint, Size* sizePtQ, Inset* visibleTextInsetPtQ) override;
  void ComputeWidthBoundedGeometry(double widthPt, double pixelsPerPoint, double* heightPtQ,
                                   Inset* visibleTextInsetPtQ) override;
  // A zero inset without a native label.
  Inset ComputeVisibleTextInsetPt(double pixelsPerPoint) override;
  double ComputeFirstBaselineYPt(double pixelsPerPoint) override;
  double ComputeFirstCenterlineYPt(double pixelsPerPoint) override;

 private:
  NativeLabelView* NativeOrDie() const;
  void PushToolTip();

  bool ellipsisize_ = false;
  Font font_;
  Halignment halignment_ = Halignment::Left;
  std::optional<int64_t> maxLineCountQ_ = 1;
  String text_;
  Color textColor_;
  std::optional<String> toolTipQ_;
  bool underline_ = false;
};

class InstanceImp : public ViewImp, public virtual Instance {
 public:
  // The text geometry told to the layout engine, for one scale.
  struct GeometryCache {
    struct WidthBounded {
      double widthPt = 0;
      double heightPt = 0;
    };
    double pixelsPerPoint = 0;
    std::optional<Size> unboundedSizeQ;          // uniline labels only
    std::optional<WidthBounded> widthBoundedQ;  // multiline labels only
    std::optional<double> firstBaselineYPtQ;
    std::optional<double> firstCenterlineYPtQ;
  };

  // Shared by every label of the process.
  static std::shared_ptr<LayoutAttributes> MakeUnilineLayoutAttributes();
  static std::shared_ptr<LayoutAttributes> MakeMultilineLayoutAttributes();

  // The uniline set when the maximum line count is present and 1, else the
  // multiline set.
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  // "nw" (uniline only), "nh" (a multiline label needs its "width" among the
  // known values), "nbaselineInt" and "ncenterlineInt"; any other name stops
  // the program.
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override;

  // The setters of ellipsisize, font, halignment, maximum line count and
  // text empty the geometry cache (whether or not the value changed).
  bool GetEllipsisize() override;
  void SetEllipsisize(bool ellipsisize) override;
  Font GetFont() override;
  void SetFont(Font const& font) override;
  Halignment GetHalignment() override;
  void SetHalignment(Halignment halignment) override;
  std::optional<int64_t> GetMaxLineCountQ() override;
  void SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) override;
  String GetText() override;
  void SetText(String const& text) override;
  Color GetTextColor() override;
  void SetTextColor(Color const& color) override;
  std::optional<String> GetToolTipQ() override;
  void SetToolTipQ(std::optional<String> const& toolTipQ) override;
  bool GetUnderline() override;
  void SetUnderline(bool underline) override;
  // Passed straight to the core; the cache is neither read nor filled.
  void ComputeUnboundedGeometry(double pixelsPerPoint, Size* sizePtQ, Inset* visibleTextInsetPtQ) override;
  void ComputeWidthBoundedGeometry(double widthPt, double pixelsPerPoint, double* heightPtQ,
                                   Inset* visibleTextInsetPtQ) override;
  Inset ComputeVisibleTextInsetPt(double pixelsPerPoint) override;
  double ComputeFirstBaselineYPt(double pixelsPerPoint) override;
  double ComputeFirstCenterlineYPt(double pixelsPerPoint) override;

  std::optional<GeometryCache> const& GetGeometryCacheQ() const { return geometryCacheQ_; }

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;

 private:
  bool IsUniline() const;

  std::optional<GeometryCache> geometryCacheQ_;
};

std::shared_ptr<Instance> Make();

}  // namespace Main::Ui::LabelView
