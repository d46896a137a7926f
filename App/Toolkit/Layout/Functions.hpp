// The functions that layout expressions may call ("max", "min"). Adding a
// function is adding one entry to the table: the parser checks the argument
// count with it and the run step evaluates with it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "CommonCpp/String.hpp"

namespace Main::Ui::Framer {

struct Function {
  bool (*acceptsArgumentCount)(int64_t count);
  double (*evaluate)(std::vector<double> const& arguments);  // the argument values in written order
};

using FunctionTable = std::unordered_map<Main::String, Function>;

// Made on first use, never changed afterwards.
FunctionTable const& GetFunctionTable();
// A name already there is a check failure.
void AddFunction(FunctionTable& table, Main::String const& name, Function function);

bool HasEnoughMaxMinArguments(int64_t count);
// Of equal values the first wins; a NaN never replaces the running result.
double EvaluateMax(std::vector<double> const& arguments);
double EvaluateMin(std::vector<double> const& arguments);

}  // namespace Main::Ui::Framer
