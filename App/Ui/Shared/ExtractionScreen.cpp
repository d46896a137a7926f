#include "Ui/Shared/ExtractionScreen.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Core/Extractor/Cnode.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Toolkit/Controller/EngagementGuard.hpp"
#include "Toolkit/Panels/Alert.hpp"
#include "Toolkit/Panels/FilePanels.hpp"
#include "Ui/Access/CoreAccess.hpp"

namespace Main::Ui::History {

void StartExtraction(Core::Instance& core, ExtractionRequest const& request) {
  CHECK(request.backup.has_value() && request.destination.has_value());
  core.GetExtractorCnode()->Extract(request.placeId, request.kind, *request.backup, *request.destination);
}

void ShowSecretKeyError(uint32_t kind, int64_t code) {
  ShowSecretKeyPreparationErrorAlert({kind, code});
}

void ChooseExtractionDestination(Core::Instance& core, Controller* asking,
                                 std::function<void(FileSystem::Path folder)> chosen) {
  Window* const window = asking->GetRootView()->GetWindowQ();
  if (core.GetExtractorCnode()->IsExtracting()) {
    ShowMessageBox(window, kAlertStyleWarning, Main::String("Extraction in progress."),
                   Main::String("Please wait until the current extraction finishes."), Main::String("OK"), {});
    return;
  }
  RunOpenPanel(kPanelSheet, window, kOpenPanelChooseFolders | kOpenPanelCreateFolders, std::nullopt,
               Main::String("Select destination folder"), Main::String("Select"), std::nullopt,
               [guard = EngagementGuard(asking), chosen = std::move(chosen)](std::optional<FileSystem::Path> folder) {
                 if (folder.has_value() && guard.Holds()) {
                   chosen(std::move(*folder));
                 }
               });
}

void ShowKeySetupForExtraction(std::shared_ptr<KeySetup::Driver>& driver,
                               std::weak_ptr<KeySetup::DriverDelegate> const& delegate,
                               CoreGetter const& getCore) {
  if (driver == nullptr) {
    driver = KeySetup::Driver::Create(delegate, MakeKeySetupCoreAccess(getCore));
  }
  driver->ShowKeySetupController();
}

void ShowExtractionErrorOnce(Core::Instance& core, Window* window, Core::Extractor::Error const& error) {
  std::shared_ptr<Core::Extractor::Cnode> const extractor = core.GetExtractorCnode();
  if (extractor->IsErrorReported()) {
    return;
  }
  extractor->MarkErrorReported();
  ShowMessageBox(window, kAlertStyleCritical, Main::String("Could not extract backup."),
                 Core::FormatExtractionErrorText(error), Main::String("OK"), {});
}

}  // namespace Main::Ui::History
