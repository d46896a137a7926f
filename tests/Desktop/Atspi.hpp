// What assistive technology reads of the program, read as a screen reader
// reads it: over the accessibility bus, through libatspi (the client library
// screen readers use). Nothing is cached on this side: every call asks the
// program, so a test sees what it shows now.
#pragma once

#include <QRect>

#include <atspi/atspi.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Main::Testing::Atspi {

// One object of an application on the bus (a reference; copies share it).
// Every call on an object that is gone answers as an empty one.
class Accessible {
 public:
  Accessible() = default;
  // Takes over the reference given.
  explicit Accessible(AtspiAccessible* adopted) : object_(adopted) {}
  Accessible(Accessible const& other);
  Accessible& operator=(Accessible const& other);
  ~Accessible();

  bool IsNull() const { return object_ == nullptr; }
  AtspiAccessible* Raw() const { return object_; }
  // The same object of the same application.
  bool operator==(Accessible const& other) const;

  std::string Name() const;
  std::string Description() const;
  AtspiRole Role() const;
  std::string RoleName() const;
  bool HasState(AtspiStateType state) const;
  // Every state's name, for messages ("focused focusable showing ...").
  std::string StateNames() const;
  // "push button 'Add'", for messages.
  std::string Describe() const;
  int ProcessId() const;

  std::vector<Accessible> Children() const;
  Accessible Parent() const;
  // The extents on the screen, in the display's pixels.
  QRect Extents() const;

  // Text: the whole text, the number of characters, the selected ranges
  // ([start, end) in characters) and the caret; none without a text interface.
  std::optional<std::string> TextQ() const;
  int CharacterCount() const;
  std::vector<std::pair<int, int>> TextSelections() const;
  int CaretOffset() const;
  // The text around an offset, as a screen reader asks for a character, word
  // or line.
  std::string TextAtOffset(int offset, AtspiTextGranularity granularity) const;
  // The run of like text attributes that holds the offset ([start, end)), as a
  // screen reader walks a text's runs to read it; {-1, -1} without a text
  // interface.
  std::pair<int, int> AttributeRun(int offset) const;

  // The children its selection interface says are selected (none without one).
  std::vector<Accessible> SelectedChildren() const;
  bool HasSelectionInterface() const;

  // Replaces the whole text through the editable-text interface, as voice
  // control types into a field: the keyboard focus stays where it is. False
  // without the interface or when the application refuses.
  bool SetTextContents(std::string const& text) const;

  std::vector<std::string> ActionNames() const;
  // Does the named action; false when it has none by that name or it fails.
  bool DoAction(std::string const& name) const;

  std::optional<double> CurrentValueQ() const;

  std::vector<Accessible> RelationTargets(AtspiRelationType type) const;

 private:
  AtspiAccessible* object_ = nullptr;
};

// The first object below root (root included, depth first, children in order)
// for which the test holds; none when there is none.
std::optional<Accessible> FindQ(Accessible const& root, std::function<bool(Accessible const&)> const& test);
// Every such object, in the same order.
std::vector<Accessible> FindAll(Accessible const& root, std::function<bool(Accessible const&)> const& test);
// Tests for FindQ: the role and name; a showing object with the role and name.
std::function<bool(Accessible const&)> RoleAndName(AtspiRole role, std::string const& name);
std::function<bool(Accessible const&)> ShowingRoleAndName(AtspiRole role, std::string const& name);
// The object that has the keyboard focus below root, if any.
std::optional<Accessible> FocusedQ(Accessible const& root);
// The tree below root, one object a line, for a failure's message.
std::string DumpTree(Accessible const& root);

// One event as it came over the bus, with its source read when it came.
struct Event {
  std::string type;  // "object:state-changed:focused", "object:text-changed:insert", ...
  Accessible source;
  std::string sourceRole;
  std::string sourceName;
  int detail1 = 0;
  int detail2 = 0;
  // The event's data when it is text (inserted or removed text, a new name).
  std::string text;
  // The event's data when it is an object (the new active descendant, a child).
  Accessible object;

  // "object:state-changed:focused(1, 0) list item 'Files'", for messages.
  std::string Describe() const;
};

// This process's connection to the accessibility bus of the desktop that its
// DISPLAY and session bus name, with every event a screen reader listens to
// recorded from the start. One at a time per process.
class AccessibilityBus {
 public:
  AccessibilityBus();
  ~AccessibilityBus();
  AccessibilityBus(AccessibilityBus const&) = delete;
  AccessibilityBus& operator=(AccessibilityBus const&) = delete;

  bool ready = false;
  std::string failure;

  // Takes what has come over the bus (events included) until the condition
  // holds or the time is up; whether it holds.
  bool WaitUntil(std::function<bool()> const& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(20));

  // The application of that process once it is on the bus (waits for it).
  std::optional<Accessible> WaitForApplicationQ(int processId,
                                                std::chrono::milliseconds limit = std::chrono::seconds(20));
  // The first object below root for which the test holds, waiting for it.
  std::optional<Accessible> WaitForQ(Accessible const& root, std::function<bool(Accessible const&)> const& test,
                                     std::chrono::milliseconds limit = std::chrono::seconds(20));

  // Events are numbered in the order they came; Mark() is the number the next
  // one gets.
  size_t Mark() const { return events_.size(); }
  std::vector<Event> const& Events() const { return events_; }
  std::vector<Event> EventsSince(size_t mark) const;
  // The first event from the mark on for which the test holds, waiting for it.
  std::optional<Event> WaitForEventQ(size_t mark, std::function<bool(Event const&)> const& test,
                                     std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Every event from the mark on, one a line, for a failure's message.
  std::string DescribeSince(size_t mark) const;

  // Listens to every key press on the desktop as a screen reader does: the
  // listener is asked about each key before the application takes it (the
  // application holds the key meanwhile), and consumes none. False, with the
  // reason in failure, when the registry refuses it.
  bool ListenToKeys();
  // The key presses heard so far (X key symbols, in order).
  std::vector<unsigned> const& KeyPressesHeard() const { return keyPresses_; }

 private:
  static void OnEvent(AtspiEvent* event, void* self);
  static gboolean OnKey(AtspiDeviceEvent* event, void* self);

  AtspiEventListener* listener_ = nullptr;
  AtspiDeviceListener* keyListener_ = nullptr;
  std::vector<Event> events_;
  std::vector<unsigned> keyPresses_;
};

}  // namespace Main::Testing::Atspi
