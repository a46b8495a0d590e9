#pragma once
// Counts the main thread's allocations made by the components that run
// between two brackets in a physics step: make one opening bracket before
// them and one closing bracket after them (same priority: creation order).

#include <cstdint>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/scene/component.h"

namespace world_test {

class WorldAllocationBracket : public platform::Behaviour {
  PLATFORM_TYPE(WorldAllocationBracket, platform::Behaviour, "Tests.WorldAllocationBracket", 0)
 public:
  WorldAllocationBracket() = default;
  // Opening with total nullptr, closing with the total to add to.
  WorldAllocationBracket(std::uint64_t* start, std::uint64_t* total) : start_(start), total_(total) {}
  void FixedUpdate() override {
    if (total_ == nullptr)
      *start_ = platform::AllocationCounter::ThreadCount();
    else
      *total_ += platform::AllocationCounter::ThreadCount() - *start_;
  }

 private:
  std::uint64_t* start_ = nullptr;
  std::uint64_t* total_ = nullptr;
};

}  // namespace world_test
