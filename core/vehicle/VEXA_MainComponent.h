#pragma once
// VEXA_MainComponent: the base of the vehicle root. It resolves and caches a
// reference to every module of the vehicle, collects every module below it
// when it wakes and initialises each one.
//
// Modules live on the root's children or grandchildren, or up to two levels
// below a direct child carrying VEXA_Modules. Each getter returns its cache
// while that is present; otherwise it resolves again and stores the result.
// A search that found nothing is remembered with the root's structure
// version, so the search runs again only once a component or object below the
// root was added, freed, moved or reordered: a step never searches.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vexa/core/detail/module_slot.h"
#include "vexa/core/vehicle/IVEXA_Component.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/interface_ref.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Rigidbody;
}

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_Engine;
class VEXA_Clutch;
class VEXA_Gearbox;
class VEXA_Differential;
class VEXA_Axles;
class VEXA_Axle;
class VEXA_WheelCollider;
class VEXA_WheelSolver;
class VEXA_AeroDynamics;
class VEXA_Input;
class VEXA_Audio;
class VEXA_Lights;
class VEXA_Stability;
class VEXA_Damage;
class VEXA_DamageMechanics;
class VEXA_DeformationSolver;
class VEXA_Particles;
class VEXA_Customizer;
class VEXA_Lod;
class VEXA_OtherAddons;
class VEXA_Modules;
class VEXA_Component;

class VEXA_MainComponent : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_MainComponent, platform::Behaviour, "QuorvaneGames.VEXA_MainComponent", 0)

 public:
  VEXA_MainComponent() = default;
  VEXA_MainComponent(const VEXA_MainComponent&) = default;

  // Every module below the root (inactive ones included), collected at wake-up.
  std::vector<platform::InterfaceRef<IVEXA_Component>> components;
  // Every upgrade manager below the root, collected at wake-up.
  std::vector<platform::InterfaceRef<IVEXA_UpgradeComponent>> upgradeComponents;

  // The vehicle root on this object.
  VEXA_CarController* CarController();
  void SetCarController(VEXA_CarController* value);
  // The rigid body on this object.
  platform::Ref<platform::Rigidbody> Rigid();

  platform::Ref<VEXA_Engine> Engine();
  void SetEngine(platform::Ref<VEXA_Engine> value);
  platform::Ref<VEXA_Clutch> Clutch();
  void SetClutch(platform::Ref<VEXA_Clutch> value);
  platform::Ref<VEXA_Gearbox> Gearbox();
  void SetGearbox(platform::Ref<VEXA_Gearbox> value);

  // Every differential below the root, inactive ones included; collected when
  // not collected yet (UpdateDifferentials collects again).
  const std::vector<platform::Ref<VEXA_Differential>>& Differentials();
  void SetDifferentials(std::vector<platform::Ref<VEXA_Differential>> value);
  void UpdateDifferentials();

  platform::Ref<VEXA_Axles> AxleManager();
  void SetAxleManager(platform::Ref<VEXA_Axles> value);
  // The axle whose wheel sits furthest forward (rearmost for RearAxle) along
  // its parent's z; none with fewer than two axles. Computed on every call.
  platform::Ref<VEXA_Axle> FrontAxle();
  platform::Ref<VEXA_Axle> RearAxle();
  // The axle manager's axles with the flag set, in list order; refilled on
  // every call into the same list.
  const std::vector<platform::Ref<VEXA_Axle>>& PoweredAxles();
  const std::vector<platform::Ref<VEXA_Axle>>& BrakedAxles();
  const std::vector<platform::Ref<VEXA_Axle>>& SteeredAxles();
  const std::vector<platform::Ref<VEXA_Axle>>& HandbrakedAxles();

  // Every wheel below the root, inactive ones included; collected again
  // whenever the cached list is empty.
  const std::vector<platform::Ref<VEXA_WheelCollider>>& AllWheelColliders();
  void SetAllWheelColliders(std::vector<platform::Ref<VEXA_WheelCollider>> value);

  platform::Ref<VEXA_AeroDynamics> AeroDynamics();
  void SetAeroDynamics(platform::Ref<VEXA_AeroDynamics> value);
  platform::Ref<VEXA_Input> Inputs();
  void SetInputs(platform::Ref<VEXA_Input> value);
  platform::Ref<VEXA_Audio> Audio();
  void SetAudio(platform::Ref<VEXA_Audio> value);
  platform::Ref<VEXA_Lights> Lights();
  void SetLights(platform::Ref<VEXA_Lights> value);
  platform::Ref<VEXA_Stability> Stability();
  void SetStability(platform::Ref<VEXA_Stability> value);
  platform::Ref<VEXA_Damage> Damage();
  void SetDamage(platform::Ref<VEXA_Damage> value);
  platform::Ref<VEXA_DamageMechanics> DamageMechanics();
  void SetDamageMechanics(platform::Ref<VEXA_DamageMechanics> value);
  platform::Ref<VEXA_DeformationSolver> DeformationSolver();
  void SetDeformationSolver(platform::Ref<VEXA_DeformationSolver> value);
  platform::Ref<VEXA_Particles> Particles();
  void SetParticles(platform::Ref<VEXA_Particles> value);
  platform::Ref<VEXA_Customizer> Customizer();
  void SetCustomizer(platform::Ref<VEXA_Customizer> value);
  platform::Ref<VEXA_Lod> LOD();
  void SetLOD(platform::Ref<VEXA_Lod> value);
  platform::Ref<VEXA_OtherAddons> OtherAddonsManager();
  void SetOtherAddonsManager(platform::Ref<VEXA_OtherAddons> value);
  // The first direct child of the root carrying one.
  platform::Ref<VEXA_Modules> ModulesManager();
  void SetModulesManager(platform::Ref<VEXA_Modules> value);

  // Differentials present, active and enabled, on an active object and with a
  // connected axle.
  int ActiveDifferentials();
  // World position of the generated "_CenterPosition" object, placed at the
  // centre of the vehicle's renderers when first asked for.
  platform::Vector3 CenterPosition();

  // Resolves every module, collects every module and upgrade manager below
  // the root and initialises each one. Runs when the root wakes.
  void GetAllComponents();
  // Puts the root's telemetry, inputs and light mirrors back to rest.
  void ResetVehicle();

 protected:
  void Awake() override;

  // Module resolution: two levels below the root, then two levels below the
  // modules container.
  template <class T>
  T* ResolveModule();

  // The root's module caches (run-time state: a copy starts empty).
  struct ModuleSlots {
    detail::ModuleSlot<VEXA_Engine> engine;
    detail::ModuleSlot<VEXA_Clutch> clutch;
    detail::ModuleSlot<VEXA_Gearbox> gearbox;
    detail::ModuleSlot<VEXA_Axles> axleManager;
    detail::ModuleSlot<VEXA_AeroDynamics> aeroDynamics;
    detail::ModuleSlot<VEXA_Input> inputs;
    detail::ModuleSlot<VEXA_Audio> audio;
    detail::ModuleSlot<VEXA_Lights> lights;
    detail::ModuleSlot<VEXA_Stability> stability;
    detail::ModuleSlot<VEXA_Damage> damage;
    detail::ModuleSlot<VEXA_DamageMechanics> damageMechanics;
    detail::ModuleSlot<VEXA_DeformationSolver> deformationSolver;
    detail::ModuleSlot<VEXA_Particles> particles;
    detail::ModuleSlot<VEXA_Customizer> customizer;
    detail::ModuleSlot<VEXA_Lod> lod;
    detail::ModuleSlot<VEXA_OtherAddons> otherAddonsManager;
    detail::ModuleSlot<VEXA_Modules> modulesManager;
    detail::ModuleSlot<VEXA_WheelSolver> wheelSolver;
    detail::ModuleSlot<platform::Rigidbody> rigid;
  };
  platform::Transient<ModuleSlots> modules_;

 private:
  friend class VEXA_Component;
  platform::Ref<VEXA_Axle> EndAxle(bool front);
  const std::vector<platform::Ref<VEXA_Axle>>& AxleGroup(std::vector<platform::Ref<VEXA_Axle>>& list, int flag);

  platform::Transient<platform::Ref<VEXA_CarController>> carController_;
  platform::Transient<std::vector<platform::Ref<VEXA_Differential>>> differentials_;
  platform::Transient<bool> differentialsCollected_;
  platform::Transient<std::vector<platform::Ref<VEXA_WheelCollider>>> allWheelColliders_;
  platform::Transient<std::uint64_t> wheelsFoundAt_;  // 1 + the root's structure version of the last collection
  platform::Transient<std::vector<platform::Ref<VEXA_Axle>>> _poweredAxles;
  platform::Transient<std::vector<platform::Ref<VEXA_Axle>>> _brakedAxles;
  platform::Transient<std::vector<platform::Ref<VEXA_Axle>>> _steeredAxles;
  platform::Transient<std::vector<platform::Ref<VEXA_Axle>>> _handbrakedAxles;
  platform::Transient<platform::Ref<VEXA_Axle>> frontAxle_;
  platform::Transient<platform::Ref<VEXA_Axle>> rearAxle_;
  // The generated centre object; a copy of the vehicle points at its own.
  platform::Ref<platform::GameObject> centerPosition_;
};

}  // namespace QuorvaneGames
