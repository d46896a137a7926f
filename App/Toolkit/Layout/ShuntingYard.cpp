#include "Toolkit/Layout/ShuntingYard.hpp"

namespace Main::Ui::Framer {

Main::String GetShuntingYardErrorText(ShuntingYardError error) {
  static char const* const texts[] = {
      "Unexpected value",
      "Unexpected prefix unary operator after expression",
      "Unexpected postfix unary operator instead of expression",
      "Unexpected binary operator instead of expression",
      "Unexpected opening paren after expression",
      "Unexpected closing paren instead of expression",
      "Unmatched opening paren",
      "Unmatched closing paren",
      "Missing expression",
      "Not enough operands",
      "Missing operator",
  };
  uint32_t const index = static_cast<uint32_t>(error);
  CHECK(index < sizeof texts / sizeof texts[0]);
  return Main::String(texts[index]);
}

}  // namespace Main::Ui::Framer
