// Message boxes: application-modal QMessageBox alerts. RunAlert builds one from
// a style, a message, an informative text and a list of buttons, decides which
// button answers Return and which Escape, runs it in the application's
// app-modal session and then calls the chosen button's handler. The four
// wrappers cover the one- and two-button alerts the program shows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "CommonCpp/String.hpp"

class QMessageBox;

namespace Main::Ui {

class Window;

// 0 critical, 1 warning, 2 informational; any other value is a warning.
using AlertStyle = int32_t;
inline constexpr AlertStyle kAlertStyleCritical = 0;
inline constexpr AlertStyle kAlertStyleWarning = 1;
inline constexpr AlertStyle kAlertStyleInformational = 2;

// Which buttons answer Return and Escape:
// 0: Return the first button; Escape the button at the cancel index, if given.
// 1: Return, Escape and Control-period the button at the cancel index (required).
// 2: Return no button; Escape the button at the cancel index, if given
//    (at least two buttons).
using AlertCancelMode = int32_t;

struct AlertButton {
  Main::String title;
  std::function<void()> handler;  // may be empty
};

// Runs the alert application-modally and returns once it is dismissed and the
// chosen button's handler has run. A nested alert leaves out the app-modal
// session bracket. Fatal: no buttons; a cancel index out of [1, count) or with
// fewer than two buttons; mode 2 with fewer than two buttons; mode 1 without
// a cancel index.
void RunAlert(bool nested, AlertStyle style, Main::String const& message, Main::String const& informativeText,
              std::vector<AlertButton> const& buttons, AlertCancelMode cancelMode,
              std::optional<int64_t> cancelIndex);

// The window pointer (or null) changes nothing: alerts are always
// application-modal.
void ShowMessageBox(Window* window, AlertStyle style, Main::String const& message,
                    Main::String const& informativeText, Main::String const& title,
                    std::function<void()> handler);
// Button 1 answers Return, button 2 Escape ("Retry", "Cancel").
void ShowMessageBoxWithCancel(Window* window, AlertStyle style, Main::String const& message,
                              Main::String const& informativeText, Main::String const& title1,
                              std::function<void()> handler1, Main::String const& title2,
                              std::function<void()> handler2);
// Button 2 is shown first; button 1 answers Return, Escape and Control-period
// (a destructive "Remove" shown first, with "Cancel" the safe default).
void ShowMessageBoxWithCancelFirst(Window* window, AlertStyle style, Main::String const& message,
                                   Main::String const& informativeText, Main::String const& title1,
                                   std::function<void()> handler1, Main::String const& title2,
                                   std::function<void()> handler2);
// Button 1 answers Return; no button answers Escape.
void ShowMessageBoxWithTwoButtons(Window* window, AlertStyle style, Main::String const& message,
                                  Main::String const& informativeText, Main::String const& title1,
                                  std::function<void()> handler1, Main::String const& title2,
                                  std::function<void()> handler2);

// The alert RunAlert would run, made but not shown (for pictures of it). The
// caller owns it. Same checks as RunAlert.
QMessageBox* MakeAlertBox(AlertStyle style, Main::String const& message, Main::String const& informativeText,
                          std::vector<AlertButton> const& buttons, AlertCancelMode cancelMode,
                          std::optional<int64_t> cancelIndex);

}  // namespace Main::Ui
