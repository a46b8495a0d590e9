/*
 * Answers which cars are close ahead by sorting the active ones into grid cells and searching only
 * the cells around the asker. The first query after a change of frame or list rebuilds the sorted
 * entries, and later ones share that snapshot of positions.
 */
#include "vexa/demo/traffic/MVT_NearbyCars.h"

#include <algorithm>
#include <cmath>

#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

std::int64_t MVT_NearbyCars::CellOf(float x, float z) {
  // Floor, not truncation: x = -3 belongs to cell -1, whereas truncation would merge -15..15 into
  // one double-width cell.
  const auto ix = static_cast<std::int64_t>(std::floor(x / kCellSize));
  const auto iz = static_cast<std::int64_t>(std::floor(z / kCellSize));
  return Key(ix, iz);
}

void MVT_NearbyCars::Rebuild(const std::vector<platform::Ref<MVT_CarController>>& vehicles) {
  entries_.clear();
  for (std::size_t i = 0; i < vehicles.size(); ++i) {
    MVT_CarController* car = vehicles[i].get();
    if (car == nullptr || !car->gameObject().activeInHierarchy()) continue;
    const platform::Vector3 p = car->transform().position();
    entries_.push_back(Entry{CellOf(p.x, p.z), static_cast<int>(i), p, car});
  }
  // Sorting by cell is what the binary search in Gather relies on.
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return a.cell != b.cell ? a.cell < b.cell : a.order < b.order; });
}

void MVT_NearbyCars::Gather(const std::vector<platform::Ref<MVT_CarController>>& vehicles, std::uint64_t listChanges,
                            const MVT_CarController* self, const platform::Vector3& here,
                            const platform::Vector3& forward, float radius, std::vector<MVT_CarController*>& out) {
  const std::uint64_t frame = platform::Time::frameCount();
  // Each condition can signal a stale snapshot; the size alone would miss one car replacing
  // another.
  if (!built_ || frame != builtFrame_ || listChanges != builtChanges_ || vehicles.data() != builtList_ ||
      vehicles.size() != builtSize_) {
    Rebuild(vehicles);
    built_ = true;
    builtFrame_ = frame;
    builtChanges_ = listChanges;
    builtList_ = vehicles.data();
    builtSize_ = vehicles.size();
  }
  found_.clear();
  const auto ix = static_cast<std::int64_t>(std::floor(here.x / kCellSize));
  const auto iz = static_cast<std::int64_t>(std::floor(here.z / kCellSize));
  auto byCell = [](const Entry& e, std::int64_t cell) { return e.cell < cell; };
  // One cell each way is enough only while the radius does not exceed the cell size of 15 m.
  for (std::int64_t dx = -1; dx <= 1; ++dx) {
    for (std::int64_t dz = -1; dz <= 1; ++dz) {
      const std::int64_t cell = Key(ix + dx, iz + dz);
      for (auto it = std::lower_bound(entries_.begin(), entries_.end(), cell, byCell);
           it != entries_.end() && it->cell == cell; ++it) {
        if (it->car == self) continue;
        const platform::Vector3 to = it->position - here;
        // The pointers into entries_ stay valid because no rebuild happens before they are used
        // below.
        if (to.magnitude() < radius && platform::Vector3::Dot(to.normalized(), forward) > 0.0f) found_.push_back(&*it);
      }
    }
  }
  // Cells were visited in grid order; this restores the order of the vehicle list.
  std::sort(found_.begin(), found_.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
  for (const Entry* e : found_) out.push_back(e->car);
}

}  // namespace QuorvaneGames
