#pragma once
// Shared bits of the wheel model tests.

#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace QuorvaneGames::wheeltest {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Names a parameterised case after its `name` field.
struct CaseName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& p) const {
    return p.param.name;
  }
};

}  // namespace QuorvaneGames::wheeltest
