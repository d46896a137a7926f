#include "Ui/KeySetup/Pages.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controller/StackController.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/KeySetup/KeySetup.hpp"

namespace Main::Ui::KeySetup {

void RegisterView(Framer::LayoutTables& tables, View* root, char const* name, View* view) {
  String const key(name);
  CHECK(tables.GetViews().find(key) == tables.GetViews().end());
  for (auto const& entry : tables.GetViews()) {
    CHECK(entry.second != view);
  }
  tables.SetView(key, view);
  root->AddSubviewPtr(view);
}

void SetRootWidthToPage(View* root) {
  Rect frame = root->GetFramePt();
  frame.size.width = RoundPtToPixels(kPageWidthPt, root->GetPixelsPerPoint());
  root->SetFramePt(frame);
}

Size PagePreferredSize(View* root, View* end) {
  Rect const endFrame = end->GetFramePt();
  return Size{RoundPtToPixels(kPageWidthPt, root->GetPixelsPerPoint()), endFrame.origin.y + endFrame.size.height};
}

void FitStackToPage(StackController* stack, View* root, View* end) {
  CHECK(stack != nullptr);
  Rect const endFrame = end->GetFramePt();
  Rect frame = root->GetFramePt();
  frame.size.height = endFrame.origin.y + endFrame.size.height;
  stack->GetRootView()->SetFramePt(frame);
  root->SetFramePt(frame);
  stack->FitWindowToRootView();
}

}  // namespace Main::Ui::KeySetup
