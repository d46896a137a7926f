// The label's core and facade: what the core sends to the native label (all of
// it to a new one, nothing for an unchanged value), the facade's layout
// attributes and its geometry cache, and the label helpers.
#include <QAccessible>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"

namespace Main::Ui {
namespace {

using Name = StandardLayoutAttributeName;
using Pushes = std::vector<std::string>;

class RecordingNativeLabel : public NativeLabelView {
 public:
  explicit RecordingNativeLabel(Pushes* pushes) : pushes_(pushes) {}
  void SetEllipsisize(bool value) override {
    pushes_->push_back(value ? "ellipsisize 1" : "ellipsisize 0");
    NativeLabelView::SetEllipsisize(value);
  }
  void SetFont(Font const& font) override {
    pushes_->push_back("font " + std::to_string(font.GetPointSize()));
    NativeLabelView::SetFont(font);
  }
  void SetHalignment(Halignment value) override {
    pushes_->push_back("halignment " + std::to_string(static_cast<int>(value)));
    NativeLabelView::SetHalignment(value);
  }
  void SetMaxLineCountQ(std::optional<int64_t> value) override {
    pushes_->push_back(value ? "maxLineCount " + std::to_string(*value) : "maxLineCount none");
    NativeLabelView::SetMaxLineCountQ(value);
  }
  void SetText(String const& text) override {
    pushes_->push_back("text " + text.GetStdString());
    NativeLabelView::SetText(text);
  }
  void SetTextColor(Color const& color) override {
    pushes_->push_back("textColor");
    NativeLabelView::SetTextColor(color);
  }
  void SetUnderline(bool value) override {
    pushes_->push_back(value ? "underline 1" : "underline 0");
    NativeLabelView::SetUnderline(value);
  }

 private:
  Pushes* pushes_;
};

class RecordingCore : public LabelView::CoreImp {
 public:
  RecordingCore(ViewCoreDelegate* delegate, Pushes* pushes) : CoreImp(delegate), pushes_(pushes) {}
  NativeViewProtocol* MakeNativeView() override { return new RecordingNativeLabel(pushes_); }

 private:
  Pushes* pushes_;
};

class RecordingLabel : public LabelView::InstanceImp {
 public:
  explicit RecordingLabel(Pushes* pushes) : pushes_(pushes) {}
  LabelView::CoreImp* GetCoreImp() { return CoreAs<LabelView::CoreImp>(); }

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override {
    return MakeViewCore<RecordingCore>(coreDelegate, pushes_);
  }

 private:
  Pushes* pushes_;
};

NativeLabelView* NativeOf(View* label) { return static_cast<NativeLabelView*>(Testing::WidgetOf(label)); }

double AttributeValue(View& view, Name name, double pixelsPerPoint,
                      std::unordered_map<LayoutAttributeName, double> const& known = {}) {
  return view.GetLayoutAttributeValue(view.GetLayoutAttributes()->MakeName(name), known, pixelsPerPoint);
}

std::unordered_map<LayoutAttributeName, double> WidthValue(View& view, double width) {
  return {{view.GetLayoutAttributes()->MakeName(Name::ActualWidth), width}};
}

Font PinnedFont(int64_t size) { return Font::MakeNamed("DejaVu Sans", size); }

TEST(LabelCoreTest, ANewNativeLabelGetsEveryPropertyAndAnUnchangedValueSendsNothing) {
  Testing::AnimatorScope animator;
  Pushes pushes;
  std::shared_ptr<RecordingLabel> label = MakeShared<RecordingLabel>(&pushes);
  int const systemSize = static_cast<int>(StandardRegularFont().GetPointSize());
  Pushes const initial{"ellipsisize 0", "font " + std::to_string(systemSize), "halignment 0", "maxLineCount 1",
                       "text ", "textColor", "underline 0"};
  EXPECT_EQ(pushes, initial);
  EXPECT_EQ(label->GetHitTestingMode(), 1u);
  EXPECT_TRUE(NativeOf(label.get())->testAttribute(Qt::WA_TransparentForMouseEvents));

  // The values the core holds, given again (the text as a new string with the same bytes).
  pushes.clear();
  label->SetEllipsisize(false);
  label->SetFont(StandardRegularFont());
  label->SetHalignment(Halignment::Left);
  label->SetMaxLineCountQ(1);
  label->SetText(String(std::string()));
  label->SetTextColor(StandardLabelColor());
  label->SetToolTipQ(std::nullopt);
  label->SetUnderline(false);
  EXPECT_EQ(pushes, Pushes{});

  label->SetEllipsisize(true);
  label->SetFont(PinnedFont(21));
  label->SetHalignment(Halignment::Right);
  label->SetMaxLineCountQ(std::nullopt);
  label->SetText("Backups");
  label->SetTextColor(Color::MakeStandardRed(1));
  label->SetUnderline(true);
  label->SetToolTipQ(String("Tip"));
  EXPECT_EQ(pushes, (Pushes{"ellipsisize 1", "font 21", "halignment 2", "maxLineCount none", "text Backups",
                            "textColor", "underline 1"}));
  NativeLabelView* const native = NativeOf(label.get());
  EXPECT_EQ(native->GetText(), String("Backups"));
  EXPECT_EQ(native->GetMaxLineCountQ(), std::nullopt);
  EXPECT_EQ(native->toolTip(), QString("Tip"));
  label->SetToolTipQ(std::nullopt);
  EXPECT_EQ(native->toolTip(), QString());
  EXPECT_EQ(label->GetText(), String("Backups"));
  EXPECT_EQ(label->GetHalignment(), Halignment::Right);
  EXPECT_EQ(label->GetFont().GetPointSize(), 21);

  // A native label made again is given the whole state, in order.
  pushes.clear();
  label->GetCoreImp()->ApplyNativeViewState();
  EXPECT_EQ(pushes, (Pushes{"ellipsisize 1", "font 21", "halignment 2", "maxLineCount none", "text Backups",
                            "textColor", "underline 1"}));
}

TEST(LabelViewTest, AFreshLabelIsUnilineAndTellsItsNaturalSizeBaselineAndCentreLine) {
  Testing::AnimatorScope animator;
  std::shared_ptr<LabelView::Instance> label = LabelView::Make();
  EXPECT_EQ(label->GetMaxLineCountQ(), std::optional<int64_t>(1));
  EXPECT_EQ(label->GetText(), String());
  EXPECT_EQ(label->GetFont().GetCore(), StandardRegularFont().GetCore());
  EXPECT_EQ(label->GetTextColor().GetCore(), StandardLabelColor().GetCore());
  EXPECT_FALSE(label->GetEllipsisize());
  EXPECT_FALSE(label->GetUnderline());
  EXPECT_EQ(NativeOf(label.get())->focusPolicy(), Qt::NoFocus);

  std::shared_ptr<LayoutAttributes> const attributes = label->GetLayoutAttributes();
  for (Name const name : {Name::ActualNw, Name::ActualNh, Name::NBaselineInt, Name::BaselineExt,
                          Name::NCenterlineInt, Name::CenterlineExt}) {
    EXPECT_TRUE(attributes->HasAttribute(attributes->MakeName(name))) << static_cast<int>(name);
  }
  label->SetFont(PinnedFont(13));
  label->SetText("Destination");
  for (double const p : {1.0, 2.0}) {
    Size natural;
    label->ComputeUnboundedGeometry(p, &natural, nullptr);
    EXPECT_GT(natural.width, 40);
    EXPECT_EQ(AttributeValue(*label, Name::ActualNw, p), natural.width);
    EXPECT_EQ(AttributeValue(*label, Name::ActualNh, p), natural.height);
    EXPECT_EQ(AttributeValue(*label, Name::NBaselineInt, p), label->ComputeFirstBaselineYPt(p));
    EXPECT_EQ(AttributeValue(*label, Name::NCenterlineInt, p), label->ComputeFirstCenterlineYPt(p));
  }
}

TEST(LabelViewTest, AMultilineLabelTellsItsHeightForItsWidthAndCachesItPerScale) {
  Testing::AnimatorScope animator;
  auto label = std::dynamic_pointer_cast<LabelView::InstanceImp>(LabelView::Make());
  ASSERT_NE(label, nullptr);
  label->SetFont(PinnedFont(13));
  label->SetText("Each backup of an item is one file in the item's destination folder.");
  label->SetMaxLineCountQ(std::nullopt);
  std::shared_ptr<LayoutAttributes> const attributes = label->GetLayoutAttributes();
  EXPECT_FALSE(attributes->HasAttribute(attributes->MakeName(Name::ActualNw)));
  EXPECT_EQ(attributes->GetProviderDependencies(attributes->MakeName(Name::ActualNh)),
            LayoutAttributes::NameSet{attributes->MakeName(Name::ActualWidth)});
  label->SetMaxLineCountQ(2);
  EXPECT_EQ(label->GetLayoutAttributes(), attributes);  // two lines or more: the same shared set

  double const narrow = AttributeValue(*label, Name::ActualNh, 2.0, WidthValue(*label, 200));
  double expected = 0;
  label->ComputeWidthBoundedGeometry(200, 2.0, &expected, nullptr);
  EXPECT_EQ(narrow, expected);
  // Within the tolerance, width and scale reuse the cached height; further off they do not.
  EXPECT_EQ(AttributeValue(*label, Name::ActualNh, 2.0005, WidthValue(*label, 200.0005)), narrow);
  EXPECT_EQ(label->GetGeometryCacheQ()->pixelsPerPoint, 2.0);
  EXPECT_EQ(label->GetGeometryCacheQ()->widthBoundedQ->widthPt, 200);
  double const wide = AttributeValue(*label, Name::ActualNh, 2.0, WidthValue(*label, 2000));
  EXPECT_LT(wide, narrow);
  EXPECT_EQ(label->GetGeometryCacheQ()->widthBoundedQ->widthPt, 2000);
  AttributeValue(*label, Name::NBaselineInt, 1.0);
  EXPECT_EQ(label->GetGeometryCacheQ()->pixelsPerPoint, 1.0);
  EXPECT_FALSE(label->GetGeometryCacheQ()->widthBoundedQ);
  EXPECT_TRUE(label->GetGeometryCacheQ()->firstBaselineYPtQ);

  // Colour, underline and tool tip keep the cache; the text empties it even when unchanged.
  label->SetTextColor(Color::MakeStandardBlue(1));
  label->SetUnderline(true);
  label->SetToolTipQ(String("Tip"));
  EXPECT_TRUE(label->GetGeometryCacheQ());
  label->SetText(label->GetText());
  EXPECT_FALSE(label->GetGeometryCacheQ());
}

TEST(LabelViewDeathTest, BrokenPreconditionsStopTheProgram) {
  Testing::AnimatorScope animator;
  std::shared_ptr<LabelView::Instance> label = LabelView::Make();
  std::shared_ptr<LayoutAttributes> const uniline = label->GetLayoutAttributes();
  EXPECT_DEATH(label->SetMaxLineCountQ(0), "Check failed");
  EXPECT_DEATH(AttributeValue(*label, Name::ActualX, 1), "Check failed");
  label->SetMaxLineCountQ(std::nullopt);
  // "nw" of a multiline label, asked by the name of the uniline set.
  EXPECT_DEATH(label->GetLayoutAttributeValue(uniline->MakeName(Name::ActualNw), {}, 1), "Check failed");
  // A multiline height needs the width.
  EXPECT_THROW(AttributeValue(*label, Name::ActualNh, 1), std::out_of_range);
}

TEST(ControlHelpersTest, AlignmentLineCountAndCentreLine) {
  struct AlignmentCase {
    int32_t value;
    Qt::Alignment expected;
  };
  for (AlignmentCase const& c : std::vector<AlignmentCase>{
           {0, Qt::AlignLeft}, {1, Qt::AlignHCenter}, {2, Qt::AlignRight}, {3, Qt::AlignLeft}, {-1, Qt::AlignLeft}}) {
    EXPECT_EQ(HalignmentToCoreTextAlignment(static_cast<Halignment>(c.value)), c.expected) << c.value;
  }

  struct LineCountCase {
    std::optional<int64_t> count;
    bool singleLine;
  };
  for (LineCountCase const& c :
       std::vector<LineCountCase>{{std::nullopt, false}, {1, true}, {2, false}, {1000, false}}) {
    CheckMaxLineCountQ(c.count);
    EXPECT_EQ(IsSingleLineQ(c.count), c.singleLine) << c.count.value_or(-1);
  }

  struct CentrelineCase {
    double capHeight;
    double xHeight;
    double pixelsPerPoint;
    double expected;
  };
  for (CentrelineCase const& c : std::vector<CentrelineCase>{
           {7.0, 5.0, 2.0, 3.0},     // 3.0 exactly
           {11.0, 7.0, 1.0, 5.0},    // 4.5 rounds up
           {10.0, 7.0, 1.0, 4.0},    // 4.25
           {10.0, 7.0, 2.0, 4.5},    // on the half-pixel grid
           {10.0, 7.0, 4.0, 4.25},   // on the quarter-pixel grid
           {0.0, 0.0, 3.0, 0.0}}) {  // a font without metrics
    EXPECT_DOUBLE_EQ(ComputeCenterlineOffsetPt(c.capHeight, c.xHeight, c.pixelsPerPoint), c.expected)
        << c.capHeight << " " << c.xHeight << " @" << c.pixelsPerPoint;
  }
}

TEST(ControlHelpersDeathTest, AMaximumLineCountBelowOneStopsTheProgram) {
  for (int64_t const count : {0, -1, -1000}) {
    EXPECT_DEATH(CheckMaxLineCountQ(count), "Check failed") << count;
    EXPECT_DEATH(IsSingleLineQ(count), "Check failed") << count;
  }
}

}  // namespace
}  // namespace Main::Ui
