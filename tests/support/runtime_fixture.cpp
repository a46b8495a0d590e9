#include "tests/support/runtime_fixture.h"

namespace platform_test {

std::vector<std::string>& Trace() {
  static std::vector<std::string> trace;
  return trace;
}

}  // namespace platform_test
