// Scenes of the Files screen's list on its own (the screen places it the same
// way): the empty state, rows with a selection, backups, a warning and a
// destination that could not be read, the same list filtered to the
// selection, and a run in progress. The items, selection and settings are real
// nodes in a private data folder; the run and the destinations' statuses are
// fixed answers, so the pictures never change.

#include <memory>

#include "CommonCpp/Changeflow/Context.hpp"
#include "Scenes.hpp"
#include "Support/PlacesListFixture.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;
using namespace PlacesListFixture;
namespace Core = Main::Core;
using RunState = Core::Backuper::PlaceStatus;

constexpr double kWidthPt = 640;
constexpr double kHeightPt = 300;

// The views placed as "Places.layout" does.
Rect SceneFrameOf(View& view, Main::String const& name) {
  if (name == Main::String("EmptyImage")) {
    return Rect{{kWidthPt / 2 - 40, 60}, {80, 80}};
  }
  if (name == Main::String("EmptyTitle")) {
    // As wide as its text, centred.
    Size size;
    dynamic_cast<LabelView::Instance&>(view).ComputeUnboundedGeometry(1, &size, nullptr);
    return Rect{{(kWidthPt - size.width) / 2, 152}, size};
  }
  if (name == Main::String("EmptySubtitle")) {
    return Rect{{120, 192}, {kWidthPt - 240, 40}};
  }
  return Rect{{0, 0}, {kWidthPt, kHeightPt}};
}

enum class ListScene { Empty, Selection, Filtered, Run };

Built BuildPlacesList(ListScene kind) {
  InstallProgramResources();
  struct Owner {
    ~Owner() {
      window->GetNativeWindow()->hide();
      window->SetRootViewQ(nullptr);
      node->Disengage();
      screen->settings->Disengage();
    }
    std::shared_ptr<ListCore> core = std::make_shared<ListCore>();
    std::shared_ptr<ListScreen> screen = std::make_shared<ListScreen>(Size{kWidthPt, kHeightPt});
    std::shared_ptr<Places::ListCnode> node;
    std::shared_ptr<WindowImp> window = WindowImp::Make();
  };
  auto owner = std::make_shared<Owner>();
  owner->screen->frameOf = SceneFrameOf;
  ListCore* const core = owner->core.get();
  core->Start();

  if (kind != ListScene::Empty) {
    Core::Monitor::PlaceStatus missingSource = Backups(12, 12, 18, 52'400'000);
    missingSource.sourceState = Core::Monitor::SourceState::Missing;
    Core::Monitor::PlaceStatus unreadable;
    unreadable.scan.error = Core::Monitor::ScanError{Core::Monitor::ScanErrorKind::FolderNotReadable, Main::FileSystem::MakePath(std::string("/media/backup"))};
    int64_t const documents = core->Add("Documents", Core::BackupKind::Encrypted, Backups(12, 13, 9, 1'234'567));
    int64_t const photos = core->Add("Photos", Core::BackupKind::Zip, missingSource);
    int64_t const projects = core->Add("Projects", Core::BackupKind::Encrypted, unreadable);
    int64_t const mail = core->Add("Mail", Core::BackupKind::Zip, Core::Monitor::PlaceStatus{});
    int64_t const music = core->Add("Music and a title long enough to be cut short at the row's end",
                                    Core::BackupKind::Zip, Backups(12, 10, 22, 8'900'000'000));
    core->Select(documents);
    core->Select(projects);
    core->Select(music);
    if (kind == ListScene::Run) {
      core->Select(mail);
      core->backuper->phase = Core::Backuper::Phase::BackingUp;
      core->backuper->run = {{documents, RunState::Succeeded},
                             {projects, RunState::Failed},
                             {music, RunState::Archiving},
                             {mail, RunState::WaitingForArchiving}};
    }
    (void)photos;
  }

  owner->screen->settings->Engage();
  owner->node = Places::ListCnodeImp::Make(owner->screen, core->Getter());
  owner->screen->root->SetFramePt({{0, 0}, {kWidthPt, kHeightPt}});
  owner->window->SetContentSizePt({kWidthPt, kHeightPt});
  owner->window->SetRootViewQ(owner->screen->root);
  owner->node->Engage();
  if (kind == ListScene::Filtered) {
    Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
    owner->screen->settings->SetFilterMode(*context, Places::kFilterModeSelected);
  }
  owner->window->GetNativeWindow()->show();
  owner->screen->root->LayoutSubtreeIfNeeded();
  return Built{owner, owner->window->GetNativeWindow()};
}

}  // namespace

QVSHOTS_SCENE("places-list-empty", false, [] { return BuildPlacesList(ListScene::Empty); });
QVSHOTS_SCENE("places-list-selection", false, [] { return BuildPlacesList(ListScene::Selection); });
QVSHOTS_SCENE("places-list-filtered", false, [] { return BuildPlacesList(ListScene::Filtered); });
QVSHOTS_SCENE("places-list-run", false, [] { return BuildPlacesList(ListScene::Run); });

}  // namespace Qvshots
