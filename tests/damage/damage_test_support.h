#pragma once
// Shared set-up of the damage suites: a floating test vehicle (no gravity)
// whose damage module the test configures, small generated meshes below its
// root, and a record of the damage events.

#include <memory>
#include <string>
#include <vector>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "tests/core/vehicle_test_support.h"

namespace damage_test {

struct ZoneEvent {
  QuorvaneGames::VEXA_CarController* vehicle;
  int zone;
  float health01;
};

// What the bus carried while a fixture lived.
struct EventLog {
  std::vector<ZoneEvent> zones;
  std::vector<QuorvaneGames::VEXA_CarController*> damaged;
};
inline EventLog& Events() {
  static EventLog log;
  return log;
}
inline void OnZone(QuorvaneGames::VEXA_CarController* v, QuorvaneGames::VEXA_DamageZone zone, float health01) {
  Events().zones.push_back({v, static_cast<int>(zone), health01});
}
inline void OnDamaged(QuorvaneGames::VEXA_CarController* v) { Events().damaged.push_back(v); }

class DamageTest : public core_test::VehicleTest {
 protected:
  DamageTest() {
    Events() = {};
    QuorvaneGames::VEXA_Events::OnVEXAZoneDamaged.Subscribe(&OnZone);
    QuorvaneGames::VEXA_Events::OnVEXADamaged.Subscribe(&OnDamaged);
  }
  ~DamageTest() override {
    QuorvaneGames::VEXA_Events::OnVEXAZoneDamaged.Unsubscribe(&OnZone);
    QuorvaneGames::VEXA_Events::OnVEXADamaged.Unsubscribe(&OnDamaged);
    Events() = {};
  }

  // A mesh the test keeps (the shared mesh of the generated parts).
  platform::Mesh* Keep(std::unique_ptr<platform::Mesh> mesh) {
    meshes_.push_back(std::move(mesh));
    return meshes_.back().get();
  }

  // A drawn mesh part below `parent` at a local pose.
  static platform::MeshFilter* AddPart(platform::GameObject& parent, const char* name, platform::Mesh* mesh,
                                       platform::Vector3 local = {},
                                       platform::Quaternion rotation = platform::Quaternion::identity()) {
    platform::GameObject* part = platform::GameObject::Create(name, &parent.transform());
    part->transform().SetLocalPositionAndRotation(local, rotation);
    auto* filter = part->AddComponent<platform::MeshFilter>();
    filter->SetSharedMesh(mesh);
    part->AddComponent<platform::MeshRenderer>();
    return filter;
  }

  // A floating test vehicle without the shared body or lamps; `extra` adds meshes
  // below the root and configures the damage module before the copy wakes.
  QuorvaneGames::VEXA_CarController* Vehicle(
      std::function<void(platform::GameObject& root, QuorvaneGames::VEXA_Damage& damage)> extra = {},
      platform::Quaternion heading = platform::Quaternion::identity()) {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.damage = false;
    options.lamps = false;
    vehicle_test::RegisterTestVehicle("DamageVehicle", options, [extra](platform::GameObject& root) {
      auto* damage = platform::GameObject::Create("Damage", &root.transform())->AddComponent<QuorvaneGames::VEXA_Damage>();
      if (extra) extra(root, *damage);
    });
    return vehicle_test::SpawnTestVehicle("DamageVehicle", {}, heading);
  }

  static QuorvaneGames::VEXA_Damage* DamageOf(QuorvaneGames::VEXA_CarController* car) {
    return car != nullptr ? car->Damage().get() : nullptr;
  }

  std::vector<std::unique_ptr<platform::Mesh>> meshes_;
};

}  // namespace damage_test
