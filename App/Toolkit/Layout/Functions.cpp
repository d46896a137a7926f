/*
 * Holds the functions that layout expressions may call, keyed by name, in one table built on first
 * use. Each entry pairs an argument-count test with an evaluator. Both "max" and "min" accept two
 * or more values.
 */
#include "Toolkit/Layout/Functions.hpp"

#include "CommonCpp/Check.hpp"

namespace Main::Ui::Framer {

FunctionTable const& GetFunctionTable() {
  // A function-local static runs the lambda once; later calls return the same table.
  static FunctionTable const table = [] {
    FunctionTable made;
    made.max_load_factor(1.0f);
    AddFunction(made, Main::String("max"), Function{&HasEnoughMaxMinArguments, &EvaluateMax});
    AddFunction(made, Main::String("min"), Function{&HasEnoughMaxMinArguments, &EvaluateMin});
    return made;
  }();
  return table;
}

void AddFunction(FunctionTable& table, Main::String const& name, Function function) {
  // emplace leaves an existing entry alone and reports false, so a repeated name is a check
  // failure.
  CHECK(table.emplace(name, function).second);
}

bool HasEnoughMaxMinArguments(int64_t count) { return count > 1; }

double EvaluateMax(std::vector<double> const& arguments) {
  CHECK(arguments.size() >= 2);
  // A NaN as the first argument stays the result, since no comparison against NaN is true.
  double result = arguments[0];
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] > result) {
      result = arguments[i];
    }
  }
  return result;
}

double EvaluateMin(std::vector<double> const& arguments) {
  CHECK(arguments.size() >= 2);
  double result = arguments[0];
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] < result) {
      result = arguments[i];
    }
  }
  return result;
}

}  // namespace Main::Ui::Framer
