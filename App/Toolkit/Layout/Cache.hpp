// The per-class layout cache: each screen or row class keeps one for its life.
// Compiled layouts are kept per layout text, flags and view attribute sets;
// results per text, flags, attribute sets and geometry, until the screen
// clears them after its pass. Every list is most recently used first and holds
// at most kCacheListLimit entries.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "CommonCpp/String.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/Layout/Compiler.hpp"
#include "Toolkit/Layout/Condition.hpp"
#include "Toolkit/Layout/Definition.hpp"
#include "Toolkit/Layout/Evaluation.hpp"
#include "Toolkit/Layout/Program.hpp"
#include "Toolkit/Layout/Run.hpp"
#include "Toolkit/Layout/Unit.hpp"

namespace Main::Ui::Framer {

inline constexpr size_t kCacheListLimit = 50;

AttributeSets GetViewAttributeSets(ViewsMap const& views);
bool AreFlagsEqual(Parser::Flags const& a, Parser::Flags const& b);
// Same names with the same set (by identity) each.
bool AreViewAttributeSetsEqual(AttributeSets const& a, AttributeSets const& b);
// x, y, width, height and scale each closer than the geometry tolerance, and the same unit.
bool DoGeometriesMatch(Rect const& a, Unit unitA, double scaleA, Rect const& b, Unit unitB, double scaleB);

struct CompiledEntry {
  Parser::Flags flags;
  AttributeSets attributeSets;
  std::shared_ptr<Definition::Instance> definition;
  std::shared_ptr<Program> program;
};

struct ResultEntry {
  Rect rect;
  Unit unit = Unit::Points;
  double scale = 1;
  std::shared_ptr<Result> result;
};

struct ResultGroup {
  Parser::Flags flags;
  AttributeSets attributeSets;
  std::list<ResultEntry> entries;
};

struct Cache {
  std::unordered_map<Main::String, std::list<CompiledEntry>> compiled;  // by layout text
  std::unordered_map<Main::String, std::list<ResultGroup>> results;     // by layout text
};

std::shared_ptr<Cache> MakeCache();
// Drops every result; the compiled layouts stay.
void ClearCacheResults(Cache& cache);

// The compiled entry for these flags and sets, moved to the front; null when there is none.
CompiledEntry* FindCompiledEntry(Cache& cache, Main::String const& text, Parser::Flags const& flags,
                                 AttributeSets const& attributeSets);
// Puts the entry at the front of its text's list and trims the list; returns it.
CompiledEntry& InsertCompiledEntry(Cache& cache, Main::String const& text, CompiledEntry entry);
// The result group for these flags and sets, moved to the front or made there.
ResultGroup& ProvideResultGroup(Cache& cache, Main::String const& text, Parser::Flags const& flags,
                                AttributeSets const& attributeSets);
// The cached result for this geometry, moved to the front; null when there is none.
std::shared_ptr<Result> FindResult(ResultGroup& group, Rect const& rect, Unit unit, double scale);
void InsertResult(ResultGroup& group, ResultEntry entry);

}  // namespace Main::Ui::Framer
