#include "apps/vexa-demo/dent_log.h"

#include <algorithm>
#include <string>

#include "core/scene/VEXA_Events.h"
#include "core/vehicle/VEXA_CarController.h"
#include "damage/VEXA_Damage.h"
#include "platform/app/debug.h"
#include "platform/app/text_format.h"
#include "platform/render/mesh_filter.h"
#include "platform/scene/game_object.h"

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
  void Damaged(QuorvaneGames::VEXA_CarController* car) {
    QuorvaneGames::VEXA_Damage* damage = car != nullptr ? car->Damage().get() : nullptr;
    if (damage == nullptr) return;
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
        const platform::Vector3 world = filter->transform().TransformPoint(original[j]);
        farthest = std::max(farthest, (world - damage->contactPointWorld).magnitude());
      }
    }
    platform::Debug::Log("Demo: '" + car->gameObject().name() + "' dented: " + std::to_string(moved) + " of " +
                         std::to_string(total) + " body vertices moved, the deepest by " +
                         platform::Format(deepest, "F2") + " m, none farther than " +
                         platform::Format(farthest, "F2") + " m from the impact at " +
                         platform::FormatVector(damage->contactPointWorld));
  }
};

void AddDentLog() { platform::GameObject::Create("DentLog")->AddComponent<DentLog>(); }

}  // namespace demo_app
