/*
 * Holds a label that turns with the main camera, a set of calls into the VEXA facade, and a panel
 * that feeds five slider values to a vehicle's input stage. The facade calls share spawnedVehicle,
 * so SpawnVEXO has to succeed, or the reference be assigned, before Register, SetCanControl or
 * SetEngine has an effect. In the override panel, Update refreshes one input record and hands it
 * to the target again each frame while overrideNow is set. EnableOverride and DisableOverride
 * switch that flag and also act at once on the current target.
 */
#include "vexa/ui/VEXA_UI_ExamplePanels.h"

#include "vexa/core/VEXA.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/slider.h"

namespace QuorvaneGames {

namespace {

// A slider that is not assigned reads as 0, so a panel may leave out controls and those inputs
// stay at rest.
float ExampleSliderValue(const platform::Ref<platform::Slider>& slider) {
  const platform::Slider* shown = slider.get();
  return shown != nullptr ? shown->value() : 0.0f;
}

void ExampleSetStatus(platform::Text* status, const char* text) {
  if (status != nullptr && status->text != text) status->text = text;
}

}  // namespace

// ---- World-space label ----

void VEXA_UI_3DText::LateUpdate() {
  // Copying the rotation, instead of aiming at the camera's position, keeps the label parallel to
  // the view plane wherever it stands on screen.
  if (const platform::Camera* camera = platform::Camera::main()) transform().SetRotation(camera->transform().rotation());
}

// ---- Facade example ----

void VEXA_UI_APITest::SpawnVEXO() {
  const platform::Camera* camera = platform::Camera::main();
  const VEXA_CarController* vehicleTemplate = spawnableVehicle.get();
  if (camera == nullptr || vehicleTemplate == nullptr) return;
  // The new vehicle replaces the old reference, so after a second spawn the other operations reach
  // only the newest one.
  spawnedVehicle = VEXA::SpawnVEXO(vehicleTemplate, camera->transform().position(), camera->transform().rotation(),
                                   false, false, false);
}

void VEXA_UI_APITest::Register(bool registerVehicle) {
  if (!spawnedVehicle) return;
  if (registerVehicle)
    VEXA::RegisterPlayerVehicle(spawnedVehicle, false);
  else
    VEXA::DeRegisterPlayerVehicle();
}

void VEXA_UI_APITest::SetCanControl(bool controllable) {
  if (spawnedVehicle) VEXA::SetControl(spawnedVehicle, controllable);
}

void VEXA_UI_APITest::SetEngine(bool running) {
  if (spawnedVehicle) VEXA::SetEngine(spawnedVehicle, running);
}

// ---- Input override example ----

VEXA_UI_OverrideVehicleExample::VEXA_UI_OverrideVehicleExample() : newInputs(std::make_shared<VEXA_Inputs>()) {}

// Written out because a memberwise copy would share the newInputs pointer, and two panels would
// then write their sliders into the same record. The source's record must exist, as it is
// dereferenced here. A member added to the class has to be added to this list too.
VEXA_UI_OverrideVehicleExample::VEXA_UI_OverrideVehicleExample(const VEXA_UI_OverrideVehicleExample& other)
    : VEXA_UIComponent(other),
      targetVehicle(other.targetVehicle),
      takePlayerVehicle(other.takePlayerVehicle),
      newInputs(std::make_shared<VEXA_Inputs>(*other.newInputs)),
      overrideNow(other.overrideNow),
      statusText(other.statusText),
      throttle(other.throttle),
      brake(other.brake),
      steering(other.steering),
      handbrake(other.handbrake),
      nos(other.nos) {}

void VEXA_UI_OverrideVehicleExample::Update() {
  newInputs->throttleInput = ExampleSliderValue(throttle);
  newInputs->brakeInput = ExampleSliderValue(brake);
  newInputs->steerInput = ExampleSliderValue(steering);
  newInputs->handbrakeInput = ExampleSliderValue(handbrake);
  newInputs->nosInput = ExampleSliderValue(nos);
  // While this is set the target is replaced every frame, so a target assigned by hand lasts only
  // with takePlayerVehicle off. Without a scene manager the target becomes empty.
  if (takePlayerVehicle) {
    VEXA_SceneManager* scene = VEXASceneManager();
    targetVehicle = scene != nullptr ? scene->activePlayerVehicle : platform::Ref<VEXA_CarController>();
  }
  VEXA_CarController* target = targetVehicle.get();
  VEXA_Input* input = target != nullptr ? target->Inputs().get() : nullptr;
  if (input != nullptr && overrideNow) input->OverrideInputs(newInputs);
  // The status is read back from the input stage, not from overrideNow: "Disabled" means there is
  // no input stage to drive, "False" that there is one whose override is off.
  if (input == nullptr)
    ExampleSetStatus(statusText.get(), "Status: Disabled");
  else
    ExampleSetStatus(statusText.get(), input->overridePlayerInputs ? "Status: Enabled" : "Status: False");
}

void VEXA_UI_OverrideVehicleExample::EnableOverride() {
  // The flag makes Update apply the override again each frame, so a target that appears or changes
  // later is taken over as well.
  overrideNow = true;
  VEXA_CarController* target = targetVehicle.get();
  if (VEXA_Input* input = target != nullptr ? target->Inputs().get() : nullptr) input->OverrideInputs(newInputs);
}

void VEXA_UI_OverrideVehicleExample::DisableOverride() {
  // The flag has to be cleared along with the call below; otherwise the next Update would switch
  // the override on again.
  overrideNow = false;
  VEXA_CarController* target = targetVehicle.get();
  if (VEXA_Input* input = target != nullptr ? target->Inputs().get() : nullptr) input->DisableOverrideInputs();
}

}  // namespace QuorvaneGames
