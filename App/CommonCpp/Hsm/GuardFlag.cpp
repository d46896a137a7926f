#include "CommonCpp/Hsm/GuardFlag.hpp"

#include "CommonCpp/Check.hpp"

namespace Main {

void SetGuardFlag(bool* flag, bool value) {
  CHECK(flag != nullptr);
  CHECK(*flag != value);
  *flag = value;
}

}  // namespace Main
