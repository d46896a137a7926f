// Typed access to an event's record inside a handler, and the record of the
// events that carry a change's context.
#pragma once

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Hsm/Machine.hpp"

namespace Main::Changeflow {
class Context;
}

namespace Main::Hsm {

// The record of an event that must carry one of type T; any other record (or
// none) is a failed check.
template <class T>
T const& Read(DataPtr const& data) {
  auto const* record = dynamic_cast<T const*>(data.get());
  CHECK(record != nullptr);
  return *record;
}

// The record of an event that carries only the change's context. Each event
// gets a type of its own, so Read still tells one such event from another.
template <EventId event>
struct ContextRecord final : Data {
  explicit ContextRecord(Changeflow::Context* c) : context(c) {}
  Changeflow::Context* context;
};

}  // namespace Main::Hsm
