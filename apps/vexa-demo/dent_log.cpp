#include "apps/vexa-demo/dent_log.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace demo_app {

class DentLog : public platform::Behaviour {
  PLATFORM_TYPE(DentLog, platform::Behaviour, "Demo.DentLog", 0)

 public:
  DentLog() = default;
  DentLog(const DentLog&) = default;

 protected:
  void OnEnable() override { QuorvaneGames::VEXA_Events::OnVEXADamaged.Subscribe(this, &DentLog::Damaged); }
  void OnDisable() override { QuorvaneGames::VEXA_Events::OnVEXADamaged.Unsubscribe(this, &DentLog::Damaged); }

 private:
  // Where a car's last impact lies in the car's own frame, taken when the
  // impact point is new: a dent given back by a replay or a seek, with the
  // car posed elsewhere, is measured from the same place on the car.
  struct Impact {
    std::uint64_t car = 0;
    platform::Vector3 world;
    platform::Vector3 local;
  };

  void Damaged(QuorvaneGames::VEXA_CarController* car) {
    QuorvaneGames::VEXA_Damage* damage = car != nullptr ? car->Damage().get() : nullptr;
    if (damage == nullptr) return;
    const platform::Transform& frame = car->transform();
    auto impact = std::find_if(impacts_.begin(), impacts_.end(),
                               [&](const Impact& i) { return i.car == car->GetInstanceID(); });
    const bool known = impact != impacts_.end();
    if (!known) impact = impacts_.insert(impacts_.end(), Impact{car->GetInstanceID(), {}, {}});
    if (!known || impact->world != damage->contactPointWorld) {
      impact->world = damage->contactPointWorld;
      impact->local = frame.InverseTransformPoint(damage->contactPointWorld);
    }
    int moved = 0, total = 0;
    float deepest = 0.0f, farthest = 0.0f;
    const std::size_t meshes = std::min(damage->originalMeshData.size(), damage->damagedMeshData.size());
    for (std::size_t i = 0; i < meshes && i < damage->meshFilters.size(); ++i) {
      const platform::MeshFilter* filter = damage->meshFilters[i].get();
      if (filter == nullptr) continue;
      const auto& original = damage->originalMeshData[i].meshVerts;
      const auto& dented = damage->damagedMeshData[i].meshVerts;
      for (std::size_t j = 0; j < original.size() && j < dented.size(); ++j, ++total) {
        const float depth = (dented[j] - original[j]).magnitude();
        if (depth <= 1e-4f) continue;
        ++moved;
        deepest = std::max(deepest, depth);
        const platform::Vector3 onCar = frame.InverseTransformPoint(filter->transform().TransformPoint(original[j]));
        farthest = std::max(farthest, (onCar - impact->local).magnitude());
      }
    }
    // A repair, or a replay giving back an undamaged car, moves nothing: no dent to log.
    if (moved == 0) return;
    platform::Debug::Log("Demo: '" + car->gameObject().name() + "' dented: " + std::to_string(moved) + " of " +
                         std::to_string(total) + " body vertices moved, the deepest by " +
                         platform::Format(deepest, "F2") + " m, none farther than " +
                         platform::Format(farthest, "F2") + " m from the impact at " +
                         platform::FormatVector(damage->contactPointWorld));
  }

  std::vector<Impact> impacts_;  // one per car that was damaged
};

void AddDentLog() { platform::GameObject::Create("DentLog")->AddComponent<DentLog>(); }

}  // namespace demo_app
