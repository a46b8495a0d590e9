/*
 * Crossfades tunnel sounds against the outdoor ambience according to how far the listener is
 * inside a route of points with half-widths. Update samples the position at intervals: Sample asks
 * PresenceAt for a target from 0 to 1, starts the entry echo and moves the fan source. Between
 * samples presence_ glides towards that target, and ApplyVolumes turns it into volumes each frame.
 * Awake must record the outdoor volumes before the first ducking, since both ducking and the
 * restore on disable start from them.
 */
#include "vexa/demo/world/LindmoorTunnelAudio.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::Mathf;
using platform::Vector3;

namespace {

constexpr float kTunnelSideFade = 1.5f;     // m beyond the half-width
constexpr float kTunnelBelowFade = 1.5f;    // m below the centreline
constexpr float kTunnelCeiling = 6.3f;      // m above the centreline, full presence up to here
constexpr float kTunnelAboveFade = 1.7f;    // m from the ceiling to silence
constexpr float kTunnelMouthFade = 0.125f;  // per m beyond a mouth (8 m to silence)
constexpr float kTunnelEchoRise = 1.0f;     // m above the centreline the echo plays

void TunnelStart(platform::AudioSource* source) {
  if (source == nullptr || source->clip == nullptr) return;
  source->volume = 0.0f;
  source->Play();
}

void TunnelStop(platform::AudioSource* source) {
  if (source != nullptr) source->Stop();
}

void TunnelVolume(platform::AudioSource* source, float volume) {
  if (source != nullptr) source->volume = volume;
}

}  // namespace

// Sources that already have a mixer group keep it; the others join the one for this category.
void LindmoorTunnelAudio::Awake() {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  platform::AudioMixerGroup* group =
      VEXA_Audio::GroupFor(settings != nullptr ? settings->audioMixer : nullptr, VEXA_AudioCategory::Other);
  for (platform::AudioSource* own : {ventilation.get(), roomTone.get(), nearbyFan.get(), entryEcho.get()})
    if (own != nullptr && own->outputAudioMixerGroup == nullptr) own->outputAudioMixerGroup = group;
  // Kept index for index with outdoorAmbience; an empty slot keeps its place, so later volumes
  // still match their sources.
  outdoorVolumes.resize(outdoorAmbience.size());
  for (std::size_t i = 0; i < outdoorAmbience.size(); ++i)
    if (const platform::AudioSource* s = outdoorAmbience[i].get()) outdoorVolumes[i] = s->volume;
  listenerScratch_->reserve(4);
}

// The loops start silent and fade in with presence_. A sample time of 0 makes the next Update
// sample at once.
void LindmoorTunnelAudio::OnEnable() {
  presence_ = 0.0f;
  targetPresence_ = 0.0f;
  sampleAt_ = 0.0f;
  wasInside_ = false;
  TunnelStart(ventilation.get());
  TunnelStart(roomTone.get());
  TunnelStart(nearbyFan.get());
}

void LindmoorTunnelAudio::OnDisable() {
  presence_ = 0.0f;
  targetPresence_ = 0.0f;
  TunnelStop(ventilation.get());
  TunnelStop(roomTone.get());
  TunnelStop(nearbyFan.get());
  TunnelStop(entryEcho.get());
  // Without this the ambience would stay ducked after the component is switched off inside the
  // tunnel.
  const std::size_t count = std::min(outdoorAmbience.size(), outdoorVolumes.size());
  for (std::size_t i = 0; i < count; ++i) TunnelVolume(outdoorAmbience[i].get(), outdoorVolumes[i]);
}

void LindmoorTunnelAudio::Update() {
  // Unscaled time keeps the fades running while game time is slowed or paused.
  const float now = platform::Time::unscaledTime();
  if (now >= sampleAt_) {
    // Counted from now, not from the previous due time, so a long frame leads to one sample and
    // not to a burst of catching up.
    sampleAt_ = now + SampleInterval;
    Sample(now);
  }
  presence_ = Mathf::MoveTowards(presence_, targetPresence_, PresenceRate * platform::Time::unscaledDeltaTime());
  ApplyVolumes();
}

void LindmoorTunnelAudio::ApplyVolumes() {
  const float p = presence_;
  TunnelVolume(ventilation.get(), VentilationVolume * p);
  TunnelVolume(roomTone.get(), RoomToneVolume * p);
  TunnelVolume(nearbyFan.get(), NearbyFanVolume * p);
  TunnelVolume(entryEcho.get(), EntryEchoVolume * p);
  const std::size_t count = std::min(outdoorAmbience.size(), outdoorVolumes.size());
  // Computed from the recorded volume, never from the current one; otherwise the ducking would
  // compound frame after frame.
  for (std::size_t i = 0; i < count; ++i)
    TunnelVolume(outdoorAmbience[i].get(), outdoorVolumes[i] * (1.0f - OutdoorDuck * p));
}

// Keeps the known listener while it is active and enabled, and searches the objects only when it
// is not. Returns null if none qualifies.
platform::AudioListener* LindmoorTunnelAudio::ResolveListener() {
  platform::AudioListener* current = listener.get();
  if (current != nullptr && current->isActiveAndEnabled()) return current;
  platform::Runtime::Current().FindObjectsOfType(*listenerScratch_, false);
  for (platform::AudioListener* candidate : *listenerScratch_)
    if (candidate->isActiveAndEnabled()) {
      listener = platform::Ref<platform::AudioListener>(candidate);
      return candidate;
    }
  return nullptr;
}

void LindmoorTunnelAudio::Sample(float now) {
  const platform::AudioListener* ear = ResolveListener();
  // Losing the listener fades the tunnel out and counts as being outside, so a listener found
  // inside later is a fresh entry.
  if (ear == nullptr) {
    targetPresence_ = 0.0f;
    wasInside_ = false;
    return;
  }
  const Vector3 at = ear->transform().position();
  const float value = PresenceAt(at, closestPoint_);
  targetPresence_ = value;

  const bool inside = value > InsidePresence;
  platform::AudioSource* echo = entryEcho.get();
  // Fires only on the step from outside to inside. Since wasInside_ is updated below even when the
  // echo is held back, a vehicle that enters too slowly gets no late echo on speeding up inside.
  if (inside && !wasInside_ && now >= echoAfter_ && echo != nullptr && echo->clip != nullptr) {
    const VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
    const VEXA_CarController* player = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
    if (player != nullptr && player->speed > EchoMinSpeed) {
      // closestPoint_ is in this object's local space, so it is converted before the lift along
      // world up.
      echo->transform().SetPosition(transform().TransformPoint(closestPoint_) + Vector3::up() * kTunnelEchoRise);
      echo->Play();
      echoAfter_ = now + echo->clip->length() + EchoPause;
      ++echoCount_;
    }
  }
  wasInside_ = inside;

  platform::AudioSource* fan = nearbyFan.get();
  // At presence 0 the fan source stays where it was last put, while its volume may still be fading
  // out.
  if (fan == nullptr || fans.empty() || value <= 0.0f) return;
  const platform::Transform* nearest = nullptr;
  float best = std::numeric_limits<float>::infinity();
  for (const auto& f : fans) {
    const platform::Transform* t = f.get();
    if (t == nullptr) continue;
    // Squared distances are enough to find the nearest one and save the square roots.
    const float d = (t->position() - at).sqrMagnitude();
    if (d < best) {
      best = d;
      nearest = t;
    }
  }
  if (nearest != nullptr) fan->transform().SetPosition(nearest->position());
}

// Gives 0 for a route of fewer than two points, for widths that do not match it and for one
// without a usable segment; closestLocal is then left untouched.
float LindmoorTunnelAudio::PresenceAt(const Vector3& worldPoint, Vector3& closestLocal) const {
  const std::size_t n = route.size();
  if (n < 2 || halfWidths.size() != n) return 0.0f;
  const Vector3 p = transform().InverseTransformPoint(worldPoint);
  int bestSegment = -1;
  float bestDistance = std::numeric_limits<float>::infinity();
  float bestWidth = 0.0f;
  Vector3 bestPoint;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Vector3& a = route[i];
    const Vector3& b = route[i + 1];
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float lengthSq = dx * dx + dz * dz;
    // Segments under 1 cm in plan are skipped, which also keeps the division below away from zero.
    if (lengthSq < 0.0001f) continue;
    // The position along the segment is found in plan only, while the distance that picks the best
    // segment includes height, so stretches lying above one another are told apart.
    const float t = Mathf::Clamp01(((p.x - a.x) * dx + (p.z - a.z) * dz) / lengthSq);
    const Vector3 c = a + (b - a) * t;
    const float d = Vector3::Distance(p, c);
    if (d >= bestDistance) continue;
    bestDistance = d;
    bestSegment = static_cast<int>(i);
    bestPoint = c;
    // Halfway between half-widths of 4 and 6 m the tunnel counts as 5 m to each side.
    bestWidth = Mathf::Lerp(halfWidths[i], halfWidths[i + 1], t);
  }
  if (bestSegment < 0) return 0.0f;
  closestLocal = bestPoint;

  const float h = std::sqrt((p.x - bestPoint.x) * (p.x - bestPoint.x) + (p.z - bestPoint.z) * (p.z - bestPoint.z));
  const float dy = p.y - bestPoint.y;
  const float side = Mathf::Clamp01((h - bestWidth) / kTunnelSideFade);
  const float below = Mathf::Clamp01((dy + kTunnelBelowFade) / kTunnelBelowFade);
  const float above = Mathf::Clamp01((dy - kTunnelCeiling) / kTunnelAboveFade);
  // The factors multiply, so a single one at its limit silences the tunnel. With a half-width of 5
  // m, 5.75 m sideways gives side 0.5, and 0.75 m below the centreline gives below 0.5; both
  // together leave 0.25.
  float presence = (1.0f - side) * below * (1.0f - above);

  // Segments are numbered from 0 to n - 2, so four points make 2 the last one.
  const auto last = static_cast<int>(n) - 2;
  if (bestSegment == 0 || bestSegment == last) {
    // The first segment's mouth is point 0; the last one's is the last point
    // (a single segment takes the first).
    const bool first = bestSegment == 0;
    const Vector3& mouth = first ? route[0] : route[n - 1];
    const Vector3& inner = first ? route[1] : route[n - 2];
    Vector3 outward(mouth.x - inner.x, 0.0f, mouth.z - inner.z);
    const float length = outward.magnitude();
    if (length > 0.0f) {
      outward = outward / length;
      // Points still inside the mouth give a negative product, clamped to 0, and lose nothing; 4 m
      // straight out, 4 * 0.125 halves the presence.
      presence *= 1.0f - Mathf::Clamp01(Vector3::Dot(p - mouth, outward) * kTunnelMouthFade);
    }
  }
  return presence;
}

}  // namespace QuorvaneGames
