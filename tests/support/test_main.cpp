// Test entry point: floating-point exceptions (invalid, divide by zero) trap, so
// a NaN or a division by zero in tested code fails the test run.
#include <cfenv>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  feenableexcept(FE_INVALID | FE_DIVBYZERO);
  return RUN_ALL_TESTS();
}
