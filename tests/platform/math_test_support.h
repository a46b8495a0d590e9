#pragma once
// Shared by the math suites: vectors compared component by component.

#include <gtest/gtest.h>

#include "vexa/platform/math/vector3.h"

namespace math_test {

inline void ExpectNear(platform::Vector3 actual, platform::Vector3 expected, float tolerance, const char* label = "") {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << label;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << label;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << label;
}

}  // namespace math_test
