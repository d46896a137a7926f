// What the screens that extract a backup (the History screen and an item's
// backups segment) do alike around their machines: the request the machine
// stores until the key is had, the road to a destination folder, the key
// set-up sheet and the alerts. Each screen keeps its own machine and state
// and calls these from its delegate operations. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Extractor/Error.hpp"
#include "Core/Model/Place.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/KeySetup/Driver.hpp"

namespace Main::Core {
class Instance;
}

namespace Main::Ui {
class Window;
}

namespace Main::Ui::History {

// An extraction the machine has taken, kept until it starts.
struct ExtractionRequest {
  std::optional<Core::PlaceId> placeId;  // none: a backup opened from outside
  Core::BackupKind kind = Core::BackupKind::Encrypted;
  std::optional<FileSystem::Path> backup;
  std::optional<FileSystem::Path> destination;
};

// Hands the request to the extractor; one without a backup or a destination
// stops the program.
void StartExtraction(Core::Instance& core, ExtractionRequest const& request);

// The alert for a key that could not be prepared.
void ShowSecretKeyError(uint32_t kind, int64_t code);

// The busy alert while any extraction runs (on any screen); otherwise the
// folder panel as a sheet on the window of the engaged controller that asks,
// whose chosen folder goes to `chosen` while that controller still shows as
// it did (EngagementGuard). A dismissed panel calls nothing.
void ChooseExtractionDestination(Core::Instance& core, Controller* asking,
                                 std::function<void(FileSystem::Path folder)> chosen);

// The set-up before an extraction, as a sheet on the delegate's controller;
// the driver is made on first use and kept in `driver`.
void ShowKeySetupForExtraction(std::shared_ptr<KeySetup::Driver>& driver,
                               std::weak_ptr<KeySetup::DriverDelegate> const& delegate,
                               CoreGetter const& getCore);

// Every engaged screen hears of a failed extraction; the first to handle it
// shows the alert, the others nothing.
void ShowExtractionErrorOnce(Core::Instance& core, Window* window, Core::Extractor::Error const& error);

}  // namespace Main::Ui::History
