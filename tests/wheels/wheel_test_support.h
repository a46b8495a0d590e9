#pragma once
// Shared bits of the wheel model tests.

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "vexa/platform/math/vector3.h"

namespace QuorvaneGames::wheeltest {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kDeg = 0.017453292f;  // radians per degree

inline void ExpectVecNear(const platform::Vector3& a, const platform::Vector3& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Names a parameterised case after its `name` field.
struct CaseName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& p) const {
    return p.param.name;
  }
};

}  // namespace QuorvaneGames::wheeltest
