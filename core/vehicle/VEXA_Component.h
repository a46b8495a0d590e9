#pragma once
// VEXA_Component: the base of every vehicle module. A module finds its vehicle
// root among its parents and registers with it; the root caches the module by
// kind. Enabling or disabling a module reloads its runtime state.
//
// Subclasses override the lifecycle hooks (Awake, Start, OnEnable, OnDisable)
// and call the base hook first, so that the vehicle lookup and the reload
// still run.

#include "vexa/core/vehicle/IVEXA_Component.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_Settings;
class VEXA_GroundMaterials;
class VEXA_ChangableWheels;
class VEXA_SceneManager;

class VEXA_Component : public platform::Behaviour, public virtual IVEXA_Component {
  PLATFORM_TYPE(VEXA_Component, platform::Behaviour, "QuorvaneGames.VEXA_Component", 0)

 public:
  VEXA_Component() = default;
  VEXA_Component(const VEXA_Component&) = default;

  // Stores the vehicle, then registers with it (searching the parents when
  // `vehicle` is none).
  void Initialize(VEXA_CarController* vehicle) final;

  // The owning vehicle: when the cache reads absent, the vehicle root on this
  // object or a parent (inactive ones included), registered with on success.
  VEXA_CarController* CarController();
  void SetCarController(VEXA_CarController* value);

  // The runtime copies and the scene manager, fetched when the cache reads
  // absent (inside a unit of work an absent manager is made on the main
  // thread, and reads absent until then).
  VEXA_Settings* VEXASettings();
  VEXA_GroundMaterials* VEXAGroundMaterials();
  VEXA_ChangableWheels* VEXAChangableWheels();
  VEXA_SceneManager* VEXASceneManager();

  // Registers `component` with the vehicle: without a vehicle, logs an error
  // and disables this component; otherwise stores the vehicle and files the
  // component in the vehicle's cache of its kind.
  void Register(VEXA_CarController* carController, IVEXA_Component* component);

  // Runs the module's reload when it is of a kind that has one.
  void CheckOnEnableDisable();

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  // The reload of the module kinds that reload on enable and disable (their
  // Reload, or ResetInputs for the input stage); nothing for the others.
  virtual void ReloadOnEnableDisable() {}
  // Called when a lamp registers with a vehicle that has a lamp set: the lamp
  // joins the set.
  virtual void JoinLampSet() {}

 private:
  // What registering `module` does to the vehicle, by the module's kind.
  void RegisterWith(VEXA_CarController& car, platform::Component& module);

  platform::Transient<platform::Ref<VEXA_CarController>> carController_;
  platform::Transient<platform::Ref<VEXA_Settings>> settings_;
  platform::Transient<platform::Ref<VEXA_GroundMaterials>> groundMaterials_;
  platform::Transient<platform::Ref<VEXA_ChangableWheels>> changableWheels_;
  platform::Transient<platform::Ref<VEXA_SceneManager>> sceneManager_;
};

}  // namespace QuorvaneGames
