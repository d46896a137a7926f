// The backup-kind field over a real items node: its entries, the kind it
// shows from its delegate (again after every change made elsewhere), the
// user's choices it hands on, and the program errors that stop it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "PlaceFieldsTestSupport.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/Places/PlacesViewNodesTestSupport.hpp"
#include "Ui/Shared/BackupKindFieldCnode.hpp"

namespace Main::Ui {
namespace {

using Core::BackupKind;

class FakeScreen final : public PlaceBackupKindCnodeDelegate {
 public:
  BackupKind PlaceBackupKindCnode_GetBackupKind() override { return kind; }
  void PlaceBackupKindCnode_Edit(BackupKind chosen) override {
    edits.push_back(chosen);
    kind = chosen;
  }
  void PlaceBackupKindCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override {
    names.push_back(name.GetStdString());
    views.push_back(view);
  }

  BackupKind kind = BackupKind::Zip;
  std::vector<BackupKind> edits;
  std::vector<std::string> names;
  std::vector<std::shared_ptr<View>> views;
};

struct KindField {
  KindField() : node(PlaceBackupKindCnodeImp::Make(screen, core->Getter())) {}

  DropdownView::Instance* PopUp() const { return dynamic_cast<DropdownView::Instance*>(screen->views.at(1).get()); }
  QComboBox* Native() const { return dynamic_cast<QComboBox*>(Testing::WidgetOf(screen->views.at(1))); }
  // A pick of the user's in the open pop-up.
  void Choose(int index) const {
    Native()->setCurrentIndex(index);
    Q_EMIT Native()->activated(index);
  }
  // A change of the items node made elsewhere.
  void ChangeItems() const { core->AddPlace("Other"); }

  std::shared_ptr<PlacesTesting::TestCore> core = PlacesTesting::TestCore::Make();
  std::shared_ptr<FakeScreen> screen = std::make_shared<FakeScreen>();
  std::shared_ptr<PlaceBackupKindCnode> node;
};

TEST(PlaceBackupKindCnodeTest, ThePopUpListsTheKindsInOrderAndShowsTheDelegatesKind) {
  KindField field;
  EXPECT_EQ(field.screen->names, (std::vector<std::string>{"BackupKindLabel", "BackupKindPopUp"}));
  EXPECT_EQ(dynamic_cast<LabelView::Instance*>(field.screen->views.at(0).get())->GetText().GetStdString(),
            "Back up as:");
  EXPECT_EQ(field.PopUp()->GetTitles(), Testing::MakeStrings({"Encrypted", "Zip Archive"}));

  field.node->Engage();
  EXPECT_EQ(field.PopUp()->GetSelectedIndexQ(), 1);
  // A change elsewhere selects the delegate's kind again; the program's own
  // selection is no choice of the user's.
  field.screen->kind = BackupKind::Encrypted;
  field.ChangeItems();
  EXPECT_EQ(field.PopUp()->GetSelectedIndexQ(), 0);
  EXPECT_TRUE(field.screen->edits.empty());

  // A change of the field's own origin is not shown again.
  field.screen->kind = BackupKind::Zip;
  {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(field.node);
    Core::Place place = field.core->places->GetPlace(field.core->places->GetPlaceIdAt(0));
    place.title = Main::String("Renamed");
    field.core->places->Update(*context, field.core->places->GetPlaceIdAt(0), std::move(place));
  }
  EXPECT_EQ(field.PopUp()->GetSelectedIndexQ(), 0);

  field.node->Disengage();
  field.ChangeItems();
  EXPECT_EQ(field.PopUp()->GetSelectedIndexQ(), 0);
}

TEST(PlaceBackupKindCnodeTest, EachChoiceOfTheUserReachesTheDelegate) {
  KindField field;
  field.screen->kind = BackupKind::Encrypted;
  field.node->Engage();
  field.Choose(1);
  field.Choose(0);
  field.Choose(1);
  EXPECT_EQ(field.screen->edits, (std::vector<BackupKind>{BackupKind::Zip, BackupKind::Encrypted, BackupKind::Zip}));
  field.node->Disengage();
}

TEST(PlaceBackupKindCnodeDeathTest, ProgramErrorsStopTheProgram) {
  PlaceFieldsTesting::ExpectEachStopsTheProgram({
      {"empty delegate",
       [] {
         auto core = PlacesTesting::TestCore::Make();
         PlaceBackupKindCnodeImp::Make(std::weak_ptr<PlaceBackupKindCnodeDelegate>(), core->Getter());
       }},
      {"another pop-up",
       [] {
         KindField field;
         std::shared_ptr<DropdownView::Instance> const other = DropdownView::Make();
         dynamic_cast<DropdownView::Delegate*>(field.node.get())->HandleDropdownSelectionChanged(other.get());
       }},
      {"no selected entry",
       [] {
         KindField field;
         field.PopUp()->SetSelectedIndexQ(std::nullopt);
         dynamic_cast<DropdownView::Delegate*>(field.node.get())->HandleDropdownSelectionChanged(field.PopUp());
       }},
      {"an entry beyond the kinds",
       [] {
         KindField field;
         field.PopUp()->SetTitles(Testing::MakeStrings({"Encrypted", "Zip Archive", "Other"}));
         field.PopUp()->SetSelectedIndexQ(2);
         dynamic_cast<DropdownView::Delegate*>(field.node.get())->HandleDropdownSelectionChanged(field.PopUp());
       }},
      {"delegate gone at a choice",
       [] {
         KindField field;
         field.node->Engage();
         QComboBox* const native = field.Native();
         field.screen.reset();
         native->setCurrentIndex(0);
         Q_EMIT native->activated(0);
       }},
  });
}

}  // namespace
}  // namespace Main::Ui
