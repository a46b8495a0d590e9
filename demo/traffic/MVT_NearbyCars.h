#pragma once
// The cars of the registry's vehicle list bucketed by position on a flat
// grid, rebuilt at most once a frame (and again when a car is enabled or
// disabled), so each car's list of cars close ahead costs what the cars near
// it cost rather than one look at every car. The storage grows to the
// largest fleet seen and is kept: a steady fleet allocates nothing.
#include <cstdint>
#include <vector>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class MVT_CarController;

class MVT_NearbyCars {
 public:
  // Appends to `out`, in the order of `vehicles`, each present car other than
  // `self` whose object is active, less than `radius` from `here` and ahead
  // of it along `forward`. `radius` is at most the grid's cell size.
  void Gather(const std::vector<platform::Ref<MVT_CarController>>& vehicles, std::uint64_t listChanges,
              const MVT_CarController* self, const platform::Vector3& here, const platform::Vector3& forward,
              float radius, std::vector<MVT_CarController*>& out);

  static constexpr float kCellSize = 15.0f;  // m

 private:
  struct Entry {
    std::int64_t cell;
    int order;  // index in the vehicle list
    platform::Vector3 position;
    MVT_CarController* car;
  };
  void Rebuild(const std::vector<platform::Ref<MVT_CarController>>& vehicles);
  static std::int64_t CellOf(float x, float z);
  static std::int64_t Key(std::int64_t ix, std::int64_t iz) { return (ix << 32) ^ (iz & 0xffffffff); }

  std::vector<Entry> entries_;  // sorted by cell, then order
  std::vector<const Entry*> found_;
  std::uint64_t builtFrame_ = 0;
  std::uint64_t builtChanges_ = 0;
  const void* builtList_ = nullptr;
  std::size_t builtSize_ = 0;
  bool built_ = false;
};

}  // namespace QuorvaneGames
