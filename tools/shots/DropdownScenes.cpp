// Scenes of the drop-down: a small form whose captions sit on the baselines of
// drop-downs with a selection, without one, disabled, and focused by Tab.
#include "KeyboardFocusMark.hpp"
#include "Scenes.hpp"

#include <QEvent>
#include <QWidget>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/DropdownView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

constexpr double kPixelsPerPoint = 2;
constexpr double kCaptionRight = 112;
constexpr double kDropdownX = 124;
constexpr double kDropdownWidth = 170;
constexpr double kRowHeight = 34;

struct Row {
  char const* caption;
  std::vector<char const*> titles;
  std::optional<int64_t> selectedQ;
  bool enabled = true;
};

// A caption, right-aligned before the drop-down and on its baseline.
std::shared_ptr<DropdownView::Instance> AddRow(View& root, std::vector<std::shared_ptr<View>>& keep, Row const& row,
                                               double y) {
  std::shared_ptr<DropdownView::Instance> dropdown = DropdownView::Make();
  std::vector<Main::String> titles;
  for (char const* title : row.titles) {
    titles.push_back(Main::MakeString(QString::fromUtf8(title)));
  }
  dropdown->SetTitles(titles);
  dropdown->SetSelectedIndexQ(row.selectedQ);
  dropdown->SetEnabled(row.enabled);
  std::shared_ptr<LayoutAttributes> const attributes = dropdown->GetLayoutAttributes();
  auto value = [&](StandardLayoutAttributeName name) {
    return dropdown->GetLayoutAttributeValue(attributes->MakeName(name), {}, kPixelsPerPoint);
  };
  dropdown->SetFramePt({{kDropdownX, y}, {kDropdownWidth, value(StandardLayoutAttributeName::ActualNh)}});
  double const baselineY =
      y + value(StandardLayoutAttributeName::NPaddingTopInt) + value(StandardLayoutAttributeName::NBaselineInt);

  std::shared_ptr<LabelView::Instance> caption = LabelView::Make();
  caption->SetText(Main::MakeString(QString::fromUtf8(row.caption)));
  if (!row.enabled) {
    caption->SetTextColor(Color::MakeSystemTertiaryLabel(1));
  }
  Size size;
  caption->ComputeUnboundedGeometry(kPixelsPerPoint, &size, nullptr);
  double const captionY = RoundPtToPixels(baselineY - caption->ComputeFirstBaselineYPt(kPixelsPerPoint), kPixelsPerPoint);
  caption->SetFramePt({{kCaptionRight - size.width, captionY}, size});

  root.AddSubviewPtr(caption.get());
  root.AddSubviewPtr(dropdown.get());
  keep.push_back(caption);
  keep.push_back(dropdown);
  return dropdown;
}

Built BuildDropdowns() {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = BoxView::Make();
  root->SetBgColorQ(Color::MakeSystemWindowBackground(1));
  auto keep = std::make_shared<std::vector<std::shared_ptr<View>>>();

  double y = 20;
  AddRow(*root, *keep, {"Backup kind:", {"Encrypted", "Zip"}, 0}, y);
  y += kRowHeight;
  AddRow(*root, *keep, {"Keep:", {"1 backup", "2 backups", "3 backups", "5 backups", "10 backups"}, std::nullopt}, y);
  y += kRowHeight;
  AddRow(*root, *keep, {"Destination:", {"Dropbox", "Google Drive", "Other Folder…"}, 1, false}, y);
  y += kRowHeight;
  std::shared_ptr<DropdownView::Instance> focused =
      AddRow(*root, *keep, {"Show:", {"All backups of every item in the list", "Today"}, 0}, y);
  y += kRowHeight;

  window->SetContentSizePt({kDropdownX + kDropdownWidth + 20, y});
  window->SetRootViewQ(root);
  // Focused as by Tab, which is when the style shows the focus.
  QWidget* const widget = ViewCoreImp::FromView(focused.get())->GetNativeView();
  widget->installEventFilter(new KeyboardFocusMark(widget));
  widget->setFocus(Qt::TabFocusReason);
  return Built{std::make_shared<std::pair<std::shared_ptr<WindowImp>, decltype(keep)>>(window, keep),
               window->GetNativeWindow()};
}

QVSHOTS_SCENE("dropdown", false, BuildDropdowns);

}  // namespace
}  // namespace Qvshots
