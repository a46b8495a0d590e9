/*
 * Decides after each frame whether the player's reflection probe may exist, then whether a new
 * capture is due. LateUpdate passes through a chain of gates; those for settings, quality level
 * and player release the probe, while those for a pending capture or the interval merely wait. The
 * probe is created on demand and driven wholly by explicit render requests, whose id is kept to
 * know when the last one has finished.
 */
#include "vexa/core/scene/VEXA_RealtimeReflections.h"

#include <algorithm>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/reflection_probe.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"

namespace QuorvaneGames {

std::string VEXA_RealtimeReflections::ConfigurationWarning() {
  if (platform::QualitySettings::realtimeReflectionProbes()) return {};
  const std::string pipeline = platform::QualitySettings::renderPipelineName();
  if (pipeline.empty())
    return "VEXA_RealtimeReflections: realtime reflection probes are disabled in the active quality level. Enable "
           "'Realtime Reflection Probes' in the quality settings to see the player vehicle's realtime reflections.";
  return "VEXA_RealtimeReflections: realtime reflection probes are disabled in the active quality level. Enable "
         "'Realtime Reflection Probes' in the quality settings, and make sure the active render pipeline asset '" +
         pipeline + "' allows reflection probes, to see the player vehicle's realtime reflections.";
}

int VEXA_RealtimeReflections::ProbeResolution(int requested) {
  // The upper bound keeps the doubling below far from integer overflow, and zero or negative
  // requests become 1, which ends up as 64.
  const int value = std::clamp(requested, 1, 1 << 20);
  int lower = 1;
  while (lower * 2 <= value) lower *= 2;
  const int upper = lower * 2;
  // For 200 the neighbours are 128 and 256, at distances 72 and 56, so 256 is taken. For 192 both
  // are 64 away and the strict comparison picks 256. A request of 1000 picks 1024, which the final
  // clamp lowers to 512.
  const int closest = value - lower < upper - value ? lower : upper;
  return std::clamp(closest, 64, 512);
}

void VEXA_RealtimeReflections::Awake() {
  sceneManager = GetComponent<VEXA_SceneManager>();
  const VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
  excludedLayers = platform::LayerMask::GetMask({"UI", "Ignore Raycast"});
  // The mask is built once, so layer names changed in the settings later have no effect on this
  // component.
  if (settings != nullptr)
    excludedLayers |= platform::LayerMask::GetMask(
        {settings->VEXALayer, settings->VEXAWheelColliderLayer, settings->VEXADetachablePartLayer});
}

void VEXA_RealtimeReflections::LateUpdate() {
  const VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
  const VEXA_SceneManager* manager = sceneManager.get();
  if (manager == nullptr || !manager->isActiveAndEnabled() || settings == nullptr || !settings->realtimeReflections) {
    Release();
    // Forgetting the warning here lets it be logged again when reflections are switched back on.
    warned = false;
    return;
  }
  if (const std::string warning = ConfigurationWarning(); !warning.empty()) {
    Release();
    if (!warned) platform::Debug::LogWarning(warning, this);
    warned = true;
    return;
  }
  warned = false;
  VEXA_CarController* player = manager->activePlayerVehicle.get();
  if (player == nullptr || !player->isActiveAndEnabled()) {
    Release();
    return;
  }
  if (!probe) CreateProbe();
  platform::ReflectionProbe* p = probe.get();
  if (p == nullptr) return;
  // Moving or resizing the probe must wait for the pending capture, even for a new player vehicle;
  // only the interval test below is waived for that.
  if (renderId >= 0 && !p->IsFinishedRendering(renderId)) return;
  const float now = platform::Time::unscaledTime();
  if (lastPlayer == player && now < nextCapture) return;

  lastPlayer = player;
  p->transform().SetPositionAndRotation(player->transform().position() + platform::Vector3::up(),
                                        platform::Quaternion::identity());
  p->SetResolution(ProbeResolution(settings->reflectionResolution));
  // Exclusion wins over the settings: a mask of binary 1110 with 0100 excluded leaves 1010.
  p->SetCullingMask(settings->reflectionCullingMask.value & ~excludedLayers);
  p->SetFarClipPlane(std::max(10.0f, settings->reflectionRenderDistance));
  p->SetTimeSlicingMode(settings->reflectionTimeSlicing);
  renderId = p->RenderProbe();
  nextCapture = now + std::max(0.05f, settings->reflectionUpdateInterval);
}

void VEXA_RealtimeReflections::OnDisable() { Release(); }

void VEXA_RealtimeReflections::CreateProbe() {
  platform::GameObject* holder = platform::GameObject::Create(ProbeName);
  // The holder stays inactive while the probe is configured, so the probe first becomes active
  // with its full set-up.
  holder->SetActive(false);
  holder->transform().SetParent(&transform(), false);
  auto* created = holder->AddComponent<platform::ReflectionProbe>();
  created->SetMode(platform::ReflectionProbeMode::Realtime);
  created->SetRefreshMode(platform::ReflectionProbeRefreshMode::ViaScripting);
  created->SetSize({30.0f, 30.0f, 30.0f});
  created->SetBlendDistance(2.0f);
  created->SetImportance(100);
  created->SetNearClipPlane(0.3f);
  created->SetShadowDistance(0.0f);
  created->SetHdr(true);
  created->SetBoxProjection(false);
  holder->SetActive(true);
  probe = created;
  renderId = -1;
  nextCapture = 0.0f;
}

void VEXA_RealtimeReflections::Release() {
  // Called every frame while reflections are off, so it has to cope with having no probe.
  // Deactivating first takes the probe out of use without relying on when the destruction happens.
  if (platform::ReflectionProbe* p = probe.get()) {
    p->gameObject().SetActive(false);
    platform::Destroy(&p->gameObject());
  }
  probe.Reset();
  lastPlayer.Reset();
  renderId = -1;
}

}  // namespace QuorvaneGames
