// Test entry point: in unoptimised builds floating-point exceptions (invalid,
// divide by zero) trap, so a NaN or a division by zero in tested code fails
// the test run. Optimised code may do two floats' arithmetic on full
// four-lane registers whose unused lanes hold leftover bits (an integer's,
// which can read as a signalling NaN), raising a flag the source never asked
// for, so optimised builds leave the traps off. An Assert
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
#ifndef __OPTIMIZE__
  feenableexcept(FE_INVALID | FE_DIVBYZERO);
#endif
  return RUN_ALL_TESTS();
}
