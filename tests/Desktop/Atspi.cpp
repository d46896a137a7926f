#include "Desktop/Atspi.hpp"

#include <glib.h>

#include <cstring>
#include <sstream>
#include <thread>

namespace Main::Testing::Atspi {

namespace {

// The events a screen reader listens to. The program sends only the events
// someone has asked for, so they are asked for before it starts.
constexpr char const* kEventTypes[] = {
    "object:state-changed",
    "object:text-changed",
    "object:text-selection-changed",
    "object:text-caret-moved",
    "object:property-change",
    "object:selection-changed",
    "object:active-descendant-changed",
    "object:value-changed",
    "object:children-changed",
    "object:announcement",
    "window:activate",
    "window:deactivate",
    "window:create",
    "window:destroy",
    "focus:",
};

// Takes a string libatspi hands over (and its error) and frees both.
std::string Take(gchar* text, GError* error) {
  std::string result = text ? text : "";
  g_free(text);
  if (error) {
    g_error_free(error);
  }
  return result;
}

// A libatspi interface object, released when it goes.
template <typename T>
struct Interface {
  T* pointer;
  explicit Interface(T* p) : pointer(p) {}
  ~Interface() {
    if (pointer) {
      g_object_unref(pointer);
    }
  }
  Interface(Interface const&) = delete;
  Interface& operator=(Interface const&) = delete;
  explicit operator bool() const { return pointer != nullptr; }
};

void Walk(Accessible const& node, std::function<bool(Accessible const&)> const& visit, int depth) {
  if (depth > 60 || !visit(node)) {
    return;
  }
  for (Accessible const& child : node.Children()) {
    Walk(child, visit, depth + 1);
  }
}

}  // namespace

Accessible::Accessible(Accessible const& other) : object_(other.object_) {
  if (object_) {
    g_object_ref(object_);
  }
}

Accessible& Accessible::operator=(Accessible const& other) {
  if (this != &other) {
    if (other.object_) {
      g_object_ref(other.object_);
    }
    if (object_) {
      g_object_unref(object_);
    }
    object_ = other.object_;
  }
  return *this;
}

Accessible::~Accessible() {
  if (object_) {
    g_object_unref(object_);
  }
}

bool Accessible::operator==(Accessible const& other) const {
  if (object_ == other.object_) {
    return true;
  }
  if (!object_ || !other.object_) {
    return false;
  }
  // An object is its application's bus name and its path there.
  AtspiObject const& a = object_->parent;
  AtspiObject const& b = other.object_->parent;
  return a.app && b.app && a.path && b.path && std::strcmp(a.app->bus_name, b.app->bus_name) == 0 &&
         std::strcmp(a.path, b.path) == 0;
}

std::string Accessible::Name() const {
  if (!object_) {
    return {};
  }
  GError* error = nullptr;
  return Take(atspi_accessible_get_name(object_, &error), error);
}

std::string Accessible::Description() const {
  if (!object_) {
    return {};
  }
  GError* error = nullptr;
  return Take(atspi_accessible_get_description(object_, &error), error);
}

AtspiRole Accessible::Role() const {
  if (!object_) {
    return ATSPI_ROLE_INVALID;
  }
  GError* error = nullptr;
  AtspiRole const role = atspi_accessible_get_role(object_, &error);
  if (error) {
    g_error_free(error);
    return ATSPI_ROLE_INVALID;
  }
  return role;
}

std::string Accessible::RoleName() const {
  if (!object_) {
    return {};
  }
  GError* error = nullptr;
  return Take(atspi_accessible_get_role_name(object_, &error), error);
}

bool Accessible::HasState(AtspiStateType state) const {
  if (!object_) {
    return false;
  }
  AtspiStateSet* states = atspi_accessible_get_state_set(object_);
  bool const has = states && atspi_state_set_contains(states, state);
  if (states) {
    g_object_unref(states);
  }
  return has;
}

std::string Accessible::StateNames() const {
  if (!object_) {
    return {};
  }
  AtspiStateSet* states = atspi_accessible_get_state_set(object_);
  if (!states) {
    return {};
  }
  GArray* all = atspi_state_set_get_states(states);
  std::string names;
  GEnumClass* kinds = static_cast<GEnumClass*>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
  for (guint i = 0; all && i < all->len; ++i) {
    GEnumValue* value = g_enum_get_value(kinds, g_array_index(all, AtspiStateType, i));
    names += (names.empty() ? "" : " ") + std::string(value ? value->value_nick : "?");
  }
  g_type_class_unref(kinds);
  if (all) {
    g_array_free(all, TRUE);
  }
  g_object_unref(states);
  return names;
}

std::string Accessible::Describe() const {
  if (!object_) {
    return "(none)";
  }
  return RoleName() + " '" + Name() + "'";
}

int Accessible::ProcessId() const {
  if (!object_) {
    return 0;
  }
  GError* error = nullptr;
  guint const pid = atspi_accessible_get_process_id(object_, &error);
  if (error) {
    g_error_free(error);
    return 0;
  }
  return static_cast<int>(pid);
}

std::vector<Accessible> Accessible::Children() const {
  std::vector<Accessible> children;
  if (!object_) {
    return children;
  }
  GError* error = nullptr;
  gint const count = atspi_accessible_get_child_count(object_, &error);
  if (error) {
    g_error_free(error);
    return children;
  }
  for (gint i = 0; i < count; ++i) {
    error = nullptr;
    AtspiAccessible* child = atspi_accessible_get_child_at_index(object_, i, &error);
    if (error) {
      g_error_free(error);
    }
    if (child) {
      children.emplace_back(child);
    }
  }
  return children;
}

Accessible Accessible::Parent() const {
  if (!object_) {
    return {};
  }
  GError* error = nullptr;
  AtspiAccessible* parent = atspi_accessible_get_parent(object_, &error);
  if (error) {
    g_error_free(error);
  }
  return Accessible(parent);
}

QRect Accessible::Extents() const {
  Interface<AtspiComponent> component(object_ ? atspi_accessible_get_component_iface(object_) : nullptr);
  if (!component) {
    return {};
  }
  GError* error = nullptr;
  AtspiRect* rect = atspi_component_get_extents(component.pointer, ATSPI_COORD_TYPE_SCREEN, &error);
  if (error) {
    g_error_free(error);
  }
  if (!rect) {
    return {};
  }
  QRect const extents(rect->x, rect->y, rect->width, rect->height);
  g_free(rect);
  return extents;
}

std::optional<std::string> Accessible::TextQ() const {
  Interface<AtspiText> text(object_ ? atspi_accessible_get_text_iface(object_) : nullptr);
  if (!text) {
    return std::nullopt;
  }
  GError* error = nullptr;
  return Take(atspi_text_get_text(text.pointer, 0, -1, &error), error);
}

int Accessible::CharacterCount() const {
  Interface<AtspiText> text(object_ ? atspi_accessible_get_text_iface(object_) : nullptr);
  if (!text) {
    return 0;
  }
  GError* error = nullptr;
  gint const count = atspi_text_get_character_count(text.pointer, &error);
  if (error) {
    g_error_free(error);
    return 0;
  }
  return count;
}

std::vector<std::pair<int, int>> Accessible::TextSelections() const {
  std::vector<std::pair<int, int>> ranges;
  Interface<AtspiText> text(object_ ? atspi_accessible_get_text_iface(object_) : nullptr);
  if (!text) {
    return ranges;
  }
  GError* error = nullptr;
  gint const count = atspi_text_get_n_selections(text.pointer, &error);
  if (error) {
    g_error_free(error);
    return ranges;
  }
  for (gint i = 0; i < count; ++i) {
    error = nullptr;
    AtspiRange* range = atspi_text_get_selection(text.pointer, i, &error);
    if (error) {
      g_error_free(error);
    }
    if (range) {
      ranges.emplace_back(range->start_offset, range->end_offset);
      g_free(range);
    }
  }
  return ranges;
}

int Accessible::CaretOffset() const {
  Interface<AtspiText> text(object_ ? atspi_accessible_get_text_iface(object_) : nullptr);
  if (!text) {
    return -1;
  }
  GError* error = nullptr;
  gint const offset = atspi_text_get_caret_offset(text.pointer, &error);
  if (error) {
    g_error_free(error);
    return -1;
  }
  return offset;
}

std::string Accessible::TextAtOffset(int offset, AtspiTextGranularity granularity) const {
  Interface<AtspiText> text(object_ ? atspi_accessible_get_text_iface(object_) : nullptr);
  if (!text) {
    return {};
  }
  GError* error = nullptr;
  AtspiTextRange* range = atspi_text_get_string_at_offset(text.pointer, offset, granularity, &error);
  if (error) {
    // Qt's bridge knows only the older call, by boundary, which screen
    // readers use too.
    g_error_free(error);
    error = nullptr;
    if (range) {
      g_boxed_free(ATSPI_TYPE_TEXT_RANGE, range);
    }
    AtspiTextBoundaryType boundary = ATSPI_TEXT_BOUNDARY_CHAR;
    switch (granularity) {
      case ATSPI_TEXT_GRANULARITY_CHAR:
        break;
      case ATSPI_TEXT_GRANULARITY_WORD:
        boundary = ATSPI_TEXT_BOUNDARY_WORD_START;
        break;
      case ATSPI_TEXT_GRANULARITY_SENTENCE:
        boundary = ATSPI_TEXT_BOUNDARY_SENTENCE_START;
        break;
      case ATSPI_TEXT_GRANULARITY_LINE:
      case ATSPI_TEXT_GRANULARITY_PARAGRAPH:
        boundary = ATSPI_TEXT_BOUNDARY_LINE_START;
        break;
    }
    range = atspi_text_get_text_at_offset(text.pointer, offset, boundary, &error);
    if (error) {
      g_error_free(error);
    }
  }
  if (!range) {
    return {};
  }
  std::string const content = range->content ? range->content : "";
  g_boxed_free(ATSPI_TYPE_TEXT_RANGE, range);
  return content;
}

std::pair<int, int> Accessible::AttributeRun(int offset) const {
  Interface<AtspiText> text(object_ ? atspi_accessible_get_text_iface(object_) : nullptr);
  if (!text) {
    return {-1, -1};
  }
  gint start = -1;
  gint end = -1;
  GError* error = nullptr;
  GHashTable* attributes = atspi_text_get_attribute_run(text.pointer, offset, FALSE, &start, &end, &error);
  if (attributes) {
    g_hash_table_unref(attributes);
  }
  if (error) {
    g_error_free(error);
    return {-1, -1};
  }
  return {start, end};
}

std::vector<Accessible> Accessible::SelectedChildren() const {
  std::vector<Accessible> selected;
  Interface<AtspiSelection> selection(object_ ? atspi_accessible_get_selection_iface(object_) : nullptr);
  if (!selection) {
    return selected;
  }
  GError* error = nullptr;
  gint const count = atspi_selection_get_n_selected_children(selection.pointer, &error);
  if (error) {
    g_error_free(error);
    return selected;
  }
  for (gint i = 0; i < count; ++i) {
    error = nullptr;
    AtspiAccessible* child = atspi_selection_get_selected_child(selection.pointer, i, &error);
    if (error) {
      g_error_free(error);
    }
    if (child) {
      selected.emplace_back(child);
    }
  }
  return selected;
}

bool Accessible::HasSelectionInterface() const {
  Interface<AtspiSelection> selection(object_ ? atspi_accessible_get_selection_iface(object_) : nullptr);
  return static_cast<bool>(selection);
}

std::vector<std::string> Accessible::ActionNames() const {
  std::vector<std::string> names;
  Interface<AtspiAction> action(object_ ? atspi_accessible_get_action_iface(object_) : nullptr);
  if (!action) {
    return names;
  }
  GError* error = nullptr;
  gint const count = atspi_action_get_n_actions(action.pointer, &error);
  if (error) {
    g_error_free(error);
    return names;
  }
  for (gint i = 0; i < count; ++i) {
    error = nullptr;
    names.push_back(Take(atspi_action_get_action_name(action.pointer, i, &error), error));
  }
  return names;
}

bool Accessible::SetTextContents(std::string const& text) const {
  Interface<AtspiEditableText> editable(object_ ? atspi_accessible_get_editable_text_iface(object_) : nullptr);
  if (!editable) {
    return false;
  }
  GError* error = nullptr;
  gboolean const done = atspi_editable_text_set_text_contents(editable.pointer, text.c_str(), &error);
  if (error) {
    g_error_free(error);
    return false;
  }
  return done;
}

bool Accessible::DoAction(std::string const& name) const {
  std::vector<std::string> const names = ActionNames();
  Interface<AtspiAction> action(object_ ? atspi_accessible_get_action_iface(object_) : nullptr);
  for (size_t i = 0; action && i < names.size(); ++i) {
    if (names[i] == name) {
      GError* error = nullptr;
      gboolean const done = atspi_action_do_action(action.pointer, static_cast<gint>(i), &error);
      if (error) {
        g_error_free(error);
        return false;
      }
      return done;
    }
  }
  return false;
}

std::optional<double> Accessible::CurrentValueQ() const {
  Interface<AtspiValue> value(object_ ? atspi_accessible_get_value_iface(object_) : nullptr);
  if (!value) {
    return std::nullopt;
  }
  GError* error = nullptr;
  gdouble const current = atspi_value_get_current_value(value.pointer, &error);
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  return current;
}

std::vector<Accessible> Accessible::RelationTargets(AtspiRelationType type) const {
  std::vector<Accessible> targets;
  if (!object_) {
    return targets;
  }
  GError* error = nullptr;
  GArray* relations = atspi_accessible_get_relation_set(object_, &error);
  if (error) {
    g_error_free(error);
  }
  for (guint i = 0; relations && i < relations->len; ++i) {
    AtspiRelation* relation = g_array_index(relations, AtspiRelation*, i);
    if (atspi_relation_get_relation_type(relation) == type) {
      for (gint t = 0; t < atspi_relation_get_n_targets(relation); ++t) {
        targets.emplace_back(atspi_relation_get_target(relation, t));
      }
    }
    g_object_unref(relation);
  }
  if (relations) {
    g_array_free(relations, TRUE);
  }
  return targets;
}

std::optional<Accessible> FindQ(Accessible const& root, std::function<bool(Accessible const&)> const& test) {
  std::optional<Accessible> found;
  Walk(
      root,
      [&](Accessible const& node) {
        if (found) {
          return false;
        }
        if (test(node)) {
          found = node;
          return false;
        }
        return true;
      },
      0);
  return found;
}

std::vector<Accessible> FindAll(Accessible const& root, std::function<bool(Accessible const&)> const& test) {
  std::vector<Accessible> found;
  Walk(
      root,
      [&](Accessible const& node) {
        if (test(node)) {
          found.push_back(node);
        }
        return true;
      },
      0);
  return found;
}

std::function<bool(Accessible const&)> RoleAndName(AtspiRole role, std::string const& name) {
  return [role, name](Accessible const& node) { return node.Role() == role && node.Name() == name; };
}

std::function<bool(Accessible const&)> ShowingRoleAndName(AtspiRole role, std::string const& name) {
  return [role, name](Accessible const& node) {
    return node.Role() == role && node.Name() == name && node.HasState(ATSPI_STATE_SHOWING);
  };
}

std::optional<Accessible> FocusedQ(Accessible const& root) {
  std::optional<Accessible> found;
  Walk(
      root,
      [&](Accessible const& node) {
        if (found) {
          return false;
        }
        // What is not showing holds no focus; below it nothing is looked at.
        if (node.Role() != ATSPI_ROLE_APPLICATION && !node.HasState(ATSPI_STATE_SHOWING)) {
          return false;
        }
        if (node.HasState(ATSPI_STATE_FOCUSED)) {
          found = node;
          return false;
        }
        return true;
      },
      0);
  return found;
}

std::string DumpTree(Accessible const& root) {
  std::ostringstream out;
  std::function<void(Accessible const&, int)> dump = [&](Accessible const& node, int depth) {
    if (depth > 60) {
      return;
    }
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << node.Describe() << " [" << node.StateNames() << "]\n";
    for (Accessible const& child : node.Children()) {
      dump(child, depth + 1);
    }
  };
  dump(root, 0);
  return out.str();
}

std::string Event::Describe() const {
  std::ostringstream out;
  out << type << "(" << detail1 << ", " << detail2;
  if (!text.empty()) {
    out << ", '" << text << "'";
  }
  if (!object.IsNull()) {
    out << ", " << object.Describe();
  }
  out << ") " << sourceRole << " '" << sourceName << "'";
  return out.str();
}

AccessibilityBus::AccessibilityBus() {
  if (atspi_init() > 1) {
    failure = "libatspi could not start";
    return;
  }
  listener_ = atspi_event_listener_new(&AccessibilityBus::OnEvent, this, nullptr);
  for (char const* type : kEventTypes) {
    GError* error = nullptr;
    if (!atspi_event_listener_register(listener_, type, &error)) {
      failure = std::string("could not listen to ") + type + ": " + (error ? error->message : "");
      if (error) {
        g_error_free(error);
      }
      return;
    }
  }
  ready = true;
}

// The modifier masks a screen reader listens under: a key listener hears only
// the keys pressed with exactly the modifiers of one of its masks.
constexpr AtspiKeyMaskType kKeyMasks[] = {
    0, 1 << ATSPI_MODIFIER_SHIFT, 1 << ATSPI_MODIFIER_CONTROL, 1 << ATSPI_MODIFIER_ALT,
    (1 << ATSPI_MODIFIER_CONTROL) | (1 << ATSPI_MODIFIER_SHIFT), (1 << ATSPI_MODIFIER_ALT) | (1 << ATSPI_MODIFIER_SHIFT),
};

bool AccessibilityBus::ListenToKeys() {
  if (keyListener_ != nullptr) {
    return true;
  }
  keyListener_ = atspi_device_listener_new(&AccessibilityBus::OnKey, this, nullptr);
  for (AtspiKeyMaskType const mask : kKeyMasks) {
    GError* error = nullptr;
    // The registry's answer says false even when it has taken the listener:
    // only an error counts.
    atspi_register_keystroke_listener(keyListener_, nullptr, mask,
                                      (1 << ATSPI_KEY_PRESSED_EVENT) | (1 << ATSPI_KEY_RELEASED_EVENT),
                                      ATSPI_KEYLISTENER_SYNCHRONOUS, &error);
    if (error != nullptr) {
      failure = std::string("could not listen to keys: ") + error->message;
      g_error_free(error);
      return false;
    }
  }
  return true;
}

gboolean AccessibilityBus::OnKey(AtspiDeviceEvent* event, void* self) {
  if (event->type == ATSPI_KEY_PRESSED_EVENT) {
    static_cast<AccessibilityBus*>(self)->keyPresses_.push_back(static_cast<unsigned>(event->id));
  }
  g_boxed_free(ATSPI_TYPE_DEVICE_EVENT, event);
  // Heard, not taken: the key goes on to the application.
  return FALSE;
}

AccessibilityBus::~AccessibilityBus() {
  if (keyListener_) {
    for (AtspiKeyMaskType const mask : kKeyMasks) {
      atspi_deregister_keystroke_listener(keyListener_, nullptr, mask,
                                          (1 << ATSPI_KEY_PRESSED_EVENT) | (1 << ATSPI_KEY_RELEASED_EVENT), nullptr);
    }
    g_object_unref(keyListener_);
  }
  if (listener_) {
    for (char const* type : kEventTypes) {
      atspi_event_listener_deregister(listener_, type, nullptr);
    }
    g_object_unref(listener_);
  }
  events_.clear();
  atspi_exit();
}

void AccessibilityBus::OnEvent(AtspiEvent* event, void* self) {
  auto* bus = static_cast<AccessibilityBus*>(self);
  // Reading the source asks the program, and events that come meanwhile are
  // taken inside that call: this one's place is kept first, so that the
  // record keeps the order the program sent them in.
  size_t const place = bus->events_.size();
  bus->events_.emplace_back();
  Event recorded;
  recorded.type = event->type ? event->type : "";
  if (event->source) {
    recorded.source = Accessible(static_cast<AtspiAccessible*>(g_object_ref(event->source)));
    recorded.sourceRole = recorded.source.RoleName();
    recorded.sourceName = recorded.source.Name();
  }
  recorded.detail1 = event->detail1;
  recorded.detail2 = event->detail2;
  if (G_VALUE_HOLDS_STRING(&event->any_data)) {
    char const* text = g_value_get_string(&event->any_data);
    recorded.text = text ? text : "";
  } else if (G_VALUE_HOLDS(&event->any_data, ATSPI_TYPE_ACCESSIBLE)) {
    auto* object = static_cast<AtspiAccessible*>(g_value_get_object(&event->any_data));
    if (object) {
      recorded.object = Accessible(static_cast<AtspiAccessible*>(g_object_ref(object)));
    }
  }
  g_boxed_free(ATSPI_TYPE_EVENT, event);
  bus->events_[place] = std::move(recorded);
}

bool AccessibilityBus::WaitUntil(std::function<bool()> const& condition, std::chrono::milliseconds limit) {
  auto const end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (condition()) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<Accessible> AccessibilityBus::WaitForApplicationQ(int processId, std::chrono::milliseconds limit) {
  std::optional<Accessible> application;
  WaitUntil(
      [&] {
        Accessible const desktop(atspi_get_desktop(0));
        for (Accessible const& candidate : desktop.Children()) {
          if (candidate.ProcessId() == processId) {
            // Nothing of it is kept on this side: every call asks it.
            atspi_accessible_set_cache_mask(candidate.Raw(), ATSPI_CACHE_NONE);
            application = candidate;
            return true;
          }
        }
        return false;
      },
      limit);
  return application;
}

std::optional<Accessible> AccessibilityBus::WaitForQ(Accessible const& root,
                                                     std::function<bool(Accessible const&)> const& test,
                                                     std::chrono::milliseconds limit) {
  std::optional<Accessible> found;
  WaitUntil(
      [&] {
        found = FindQ(root, test);
        return found.has_value();
      },
      limit);
  return found;
}

std::vector<Event> AccessibilityBus::EventsSince(size_t mark) const {
  return std::vector<Event>(events_.begin() + static_cast<std::ptrdiff_t>(std::min(mark, events_.size())),
                            events_.end());
}

std::optional<Event> AccessibilityBus::WaitForEventQ(size_t mark, std::function<bool(Event const&)> const& test,
                                                     std::chrono::milliseconds limit) {
  std::optional<Event> found;
  size_t next = mark;
  WaitUntil(
      [&] {
        for (; next < events_.size(); ++next) {
          if (test(events_[next])) {
            found = events_[next];
            return true;
          }
        }
        return false;
      },
      limit);
  return found;
}

std::string AccessibilityBus::DescribeSince(size_t mark) const {
  std::string lines;
  for (Event const& event : EventsSince(mark)) {
    lines += event.Describe() + "\n";
  }
  return lines;
}

}  // namespace Main::Testing::Atspi
