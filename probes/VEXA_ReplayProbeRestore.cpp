// The replay probe's restore: everything the sections change that the probe
// does not own is given back here, in one fixed order. Each item acts only
// when its marker is set (or its object still exists), writes back or
// destroys, and clears the marker, so a second call finds nothing to do.
// Spawned cars are deactivated before they are destroyed, so their disable
// hooks run while the scene still holds them.

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/effects/VEXA_Lod.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayClip.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPanel.h"

namespace QuorvaneGames {

namespace {

// Destroys the object `field` names, when it still exists, and clears the field.
void RestoreDestroy(platform::Ref<platform::GameObject>& field) {
  if (platform::GameObject* go = field.get()) platform::Destroy(go);
  field = nullptr;
}

// Deactivates, then destroys, the object of the vehicle `field` names; clears the field.
void RestoreDestroyCar(platform::Ref<VEXA_CarController>& field) {
  if (VEXA_CarController* vehicle = field.get()) {
    platform::GameObject& go = vehicle->gameObject();
    go.SetActive(false);
    platform::Destroy(&go);
  }
  field = nullptr;
}

}  // namespace

void VEXA_ReplayProbe::RestoreAll() {
  VEXA_ReplayDirector* d = director.get();
  // 1-2: the director's opening moment, a replay left running.
  if (GiveBackOnce(openAtCurrentMomentSaved) && d != nullptr) d->openAtCurrentMoment = savedOpenAtCurrentMoment;
  if (VEXA_ReplayDirector::IsActive() && d != nullptr) d->StopReplay();
  // 3-4: the panel and Task-12 sections.
  RestoreUISection();
  RestoreTask12Section();
  // 5-13: the camera sections.
  platform::Debug::Unsubscribe(TeardownLogKey());
  if (platform::GameObject* holder = probeTeardownDirector.get()) {
    if (VEXA_ReplayDirector* own = holder->GetComponent<VEXA_ReplayDirector>()) own->StopReplay();
    platform::Destroy(holder);
  }
  probeTeardownDirector = nullptr;
  if (VEXA_ReplayDirector* disabled = teardownDisabledDirector.get()) disabled->SetEnabled(true);
  teardownDisabledDirector = nullptr;
  if (VEXA_Camera* camera = crashFlagCamera.get()) camera->useCrashCameraMode = crashFlagSaved;
  crashFlagCamera = nullptr;
  if (VEXA_CrashCamera::IsActive)
    if (VEXA_CrashCamera* crash = platform::FindObjectOfType<VEXA_CrashCamera>(false)) crash->EndSequenceImmediate();
  if (VEXA_CrashCamera* made = probeCrashCamera.get()) platform::Destroy(&made->gameObject());
  probeCrashCamera = nullptr;
  RestoreDestroyCar(cameraSecondCar);
  cameraClip.reset();
  RestoreDestroy(cameraWall);
  RestoreDestroy(cameraShell);
  if (GiveBackOnce(cameraSlowMoOverridden) && d != nullptr) d->slowMoOnCrashes = cameraSavedSlowMo;
  // 15-18: the clip sections.
  clipSampling = false;
  platform::Debug::Unsubscribe(ClipLogKey());
  GiveBackClipGateChanges();
  DeleteProbeClipFiles();
  // 19-21: the bus handlers and the trim section's budget.
  countImpacts = false;
  VEXA_Events::OnVEXACollisionEnter.Unsubscribe(this, &VEXA_ReplayProbe::OnProbeCollisionEnter);
  restoreSampleRequested = false;
  trimArmed = false;
  VEXA_Events::OnVEXACollisionEnter.Unsubscribe(this, &VEXA_ReplayProbe::OnTrimCollision);
  if (trimSavedBudget > 0.0f && d != nullptr) d->damageSnapshotBudgetMB = trimSavedBudget;
  trimSavedBudget = -1.0f;
  // 22-26: photo mode, walls, part and overlap cars, the drop box.
  if (VEXA_PhotoMode::IsActive)
    if (VEXA_PhotoMode* photo = platform::FindObjectOfType<VEXA_PhotoMode>(true)) photo->ExitPhotoMode();
  RestoreDestroy(probePhotoModeHost);
  GiveBackGateChanges();
  RestoreDestroy(probeWall);
  RestoreDestroyCar(partCar);
  RestoreDestroy(detachedPartObject);
  // The marker stays set through the call, which acts only while it is set.
  if (overlapIgnoredByProbe) SetOverlapPairsIgnored(false, false);
  overlapIgnoredByProbe = false;
  RestoreDestroyCar(overlapCar);
  RestoreDestroy(dropBox);
  // 27-32: the AI driver, the input stage, the scratch capture, the prop
  // cube, the player section and a director the probe provided.
  if (VEXA_AI* ai = aiDisabledByProbe.get()) ai->SetEnabled(true);
  aiDisabledByProbe = nullptr;
  ReleaseControl();
  if (scratchCapture != nullptr) scratchCapture->Dispose();
  scratchCapture.reset();
  scratchBuffer.reset();
  RestoreDestroy(propCube);
  UndoPlayerSection();
  if (directorProvisionedByUs && d != nullptr) {
    platform::Destroy(&d->gameObject());
    director = nullptr;
  }
  // The experiments' saved switches and the fleet's cars and host.
  RestoreExperiments();
  // The car back from the restart window's jump, and repaired when it was at the start.
  BringCarBackFromRestart();
  RepairIfRepairedAtStart();
}

void VEXA_ReplayProbe::RepairIfRepairedAtStart() {
  if (!repairedAtStartNoted) return;
  repairedAtStartNoted = false;
  if (repairedAtStart && car && !VEXA::IsRepaired(car)) VEXA::Repair(car);
}

void VEXA_ReplayProbe::UndoPlayerSection() {
  if (spawnedPlayer && car) VEXA::RegisterPlayerVehicle(car);
  RestoreDestroyCar(spawnedPlayer);
  if (VEXA_ReplayDirector* single = singleSlotDirector.get()) {
    platform::Destroy(&single->gameObject());
    singleSlotDirector = nullptr;
    // Off and on again, so the director under test is the scene's current one once more.
    if (VEXA_ReplayDirector* d = director.get()) {
      d->SetEnabled(false);
      d->SetEnabled(true);
    }
  }
  singleSlotDirector = nullptr;
}

void VEXA_ReplayProbe::RestoreUISection() {
  if (GiveBackOnce(uiLogHooked)) platform::Debug::Unsubscribe(UILogKey());
  if (GiveBackOnce(uiPanelDisabledByProbe))
    if (VEXA_UI_ReplayPanel* panel = uiPanel.get()) panel->SetEnabled(true);
  if (GiveBackOnce(uiTransmissionOverridden))
    if (VEXA_Gearbox* gearbox = uiGearbox.get()) gearbox->transmissionType = uiSavedTransmission;
  if (GiveBackOnce(uiMobileOverridden))
    if (VEXA_Settings* settings = uiSettingsClone.get()) settings->mobileControllerEnabled = uiSavedMobile;
  if (uiSavedAutoHide >= 0.0f)
    if (VEXA_ReplayDirector* d = director.get()) d->autoHideSeconds = uiSavedAutoHide;
  uiSavedAutoHide = -1.0f;
}

void VEXA_ReplayProbe::UnhookT12Log() {
  platform::Debug::Unsubscribe(T12LogKey());
  t12LogHooked = false;
}

void VEXA_ReplayProbe::RestoreTask12Section() {
  UnhookT12Log();
  if (VEXA_Lod* lod = skidLodForced.get()) lod->forceToLatestLevel = false;
  skidLodForced = nullptr;
  GiveBackSkidSwitches();
  if (t12ThrowingHandler != nullptr) {
    VEXA_Events::OnVEXARepaired.Unsubscribe(t12ThrowingHandler);
    if (VEXA_ReplayDirector* d = director.get()) d->SetStartFaultForTesting({});
  }
  t12ThrowingHandler = nullptr;
  if (VEXA_ReplayDirector* scratch = t12ScratchDirector.get()) {
    scratch->StopReplay();
    platform::Destroy(&scratch->gameObject());
  }
  t12ScratchDirector = nullptr;
  if (VEXA_ReplayDirector* disabled = t12DisabledDirector.get()) disabled->SetEnabled(true);
  t12DisabledDirector = nullptr;
  if (platform::GameObject* deactivated = t12DeactivatedDirector.get()) deactivated->SetActive(true);
  t12DeactivatedDirector = nullptr;
  if (VEXA_DeformationSolver* solver = t12DisabledSolver.get()) solver->SetEnabled(true);
  t12DisabledSolver = nullptr;
  if (platform::GameObject* holder = t12Recorder.get()) {
    if (VEXA_Recorder* recorder = holder->GetComponent<VEXA_Recorder>())
      recorder->mode = VEXA_Recorder::RecorderMode::Neutral;
    platform::Destroy(holder);
  }
  t12Recorder = nullptr;
  RestoreDestroy(impactWall);
  for (const platform::Ref<platform::GameObject>& entry : t12Spawned)
    if (platform::GameObject* go = entry.get()) {
      go->SetActive(false);
      platform::Destroy(go);
    }
  t12Spawned.clear();
}

void VEXA_ReplayProbe::ClearEarlierSectionObjects() {
  RestoreDestroyCar(cameraSecondCar);
  RestoreDestroy(cameraWall);
  RestoreDestroy(cameraShell);
  RestoreDestroy(probeWall);
  RestoreDestroy(dropBox);
  RestoreDestroy(impactWall);
}

void VEXA_ReplayProbe::DestroyTracked(std::vector<platform::Ref<platform::GameObject>>& tracked,
                                      platform::GameObject* go) {
  if (go == nullptr) return;
  std::erase_if(tracked, [go](const platform::Ref<platform::GameObject>& entry) { return entry.get() == go; });
  go->SetActive(false);
  platform::Destroy(go);
}

}  // namespace QuorvaneGames
