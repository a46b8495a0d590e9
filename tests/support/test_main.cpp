// Test entry point: floating-point exceptions (invalid, divide by zero) trap, so
// a NaN or a division by zero in tested code fails the test run; an Assert
// line in the log fails the running test unless it expects one. Log lines are
// not echoed unless VEXA_TEST_ECHO is set.
#include <cfenv>
#include <cstdlib>

#include <gtest/gtest.h>

#include "vexa/platform/app/debug.h"
#include "tests/support/log_capture.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  platform::Debug::SetMainThread();
  platform::Debug::SetEcho(std::getenv("VEXA_TEST_ECHO") != nullptr);
  platform_test::InstallAssertionGuard();
  feenableexcept(FE_INVALID | FE_DIVBYZERO);
  return RUN_ALL_TESTS();
}
