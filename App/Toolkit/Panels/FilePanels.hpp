// The file dialogs: RunOpenPanel chooses one file or folder, RunSavePanel the
// place to save a file. Both are non-native QFileDialogs (one dialog can then
// choose a file or a folder) and hand their result to a completion function:
// the chosen path, or none when the panel was cancelled or the name chosen
// cannot be a path of the program (not UTF-8).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/String.hpp"

class QFileDialog;
class QString;

namespace Main::Ui {

class Window;

// 0 application-modal (returns after the completion has run), 1 modeless, 2 a
// sheet on a window (window-modal; the screens use this one).
using PanelPresentation = int32_t;
inline constexpr PanelPresentation kPanelApplicationModal = 0;
inline constexpr PanelPresentation kPanelModeless = 1;
inline constexpr PanelPresentation kPanelSheet = 2;

// Open-panel options, a bit set.
using OpenPanelOptions = uint32_t;
inline constexpr OpenPanelOptions kOpenPanelChooseFolders = 1;
inline constexpr OpenPanelOptions kOpenPanelChooseFiles = 2;
inline constexpr OpenPanelOptions kOpenPanelCreateFolders = 4;
inline constexpr OpenPanelOptions kOpenPanelResolveAliases = 8;

using PanelCompletion = std::function<void(std::optional<FileSystem::Path>)>;

// With an allowed file type (an extension, any case) no other file can be
// chosen. Fatal: a sheet without a window; an empty completion; neither files
// nor folders choosable; an allowed file type without files choosable.
void RunOpenPanel(PanelPresentation presentation, Window* window, OpenPanelOptions options,
                  std::optional<Main::String> const& allowedFileType, std::optional<Main::String> const& message,
                  std::optional<Main::String> const& prompt, std::optional<Main::String> const& initialDirectory,
                  PanelCompletion completion);

// With an allowed file type the name chosen always ends with it: one that
// ends otherwise gets it added. Fatal: a sheet without a window; an empty
// completion.
void RunSavePanel(PanelPresentation presentation, Window* window, std::optional<Main::String> const& allowedFileType,
                  std::optional<Main::String> const& title, std::optional<Main::String> const& prompt,
                  PanelCompletion completion);

// The dialogs the two functions run, configured but not shown (for pictures
// of them). The caller owns them. Same checks on the options.
QFileDialog* MakeOpenPanelDialog(OpenPanelOptions options, std::optional<Main::String> const& allowedFileType,
                                 std::optional<Main::String> const& message, std::optional<Main::String> const& prompt,
                                 std::optional<Main::String> const& initialDirectory);
QFileDialog* MakeSavePanelDialog(std::optional<Main::String> const& allowedFileType,
                                 std::optional<Main::String> const& title, std::optional<Main::String> const& prompt);

// The program's path for a path the dialog chose. The dialog shows names that
// are not UTF-8 with U+FFFD in place of the bad bytes, which names nothing on
// disk: such a text is refused unless the item it names exists (mustExist) or
// the folder it goes into exists. Empty text is refused too.
std::optional<FileSystem::Path> MakePathQFromPanelText(QString const& text, bool mustExist);

}  // namespace Main::Ui
