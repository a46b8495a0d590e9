#pragma once
// VEXA_Version: the toolkit's version text, written into test-bench reports.

namespace QuorvaneGames {

class VEXA_Version {
 public:
  static constexpr const char* version = "V4.0.0";
};

}  // namespace QuorvaneGames
