#pragma once
// Benchmarks whose counted allocations must be none: the counter is set, and
// a run that allocated fails with an error naming the counter, so a figure
// that breaks the rule cannot pass as a result.

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

// Sets counter `name` to `value`; when it is not 0 the run fails. False then.
inline bool RequireZero(benchmark::State& state, const char* name, double value) {
  state.counters[name] = value;
  if (value == 0.0) return true;
  state.SkipWithError((std::string(name) + " must be 0, read " + std::to_string(value)).c_str());
  return false;
}

}  // namespace bench
