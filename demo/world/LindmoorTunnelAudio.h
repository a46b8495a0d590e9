#pragma once
// LindmoorTunnelAudio: the road tunnel's ambience. How far "inside" the
// listener is (the presence, 0 outside to 1 inside) is measured against a
// centreline polyline with an audible half-width at each point, fading over
// 1.5 m beyond the sides, over 1.5 m below the centreline, between 6.3 and
// 8 m above it and over 8 m beyond either mouth. Inside, a ventilation hum,
// a room tone and the nearest jet fan rise while the outdoor ambience falls;
// the player's vehicle entering faster than 15 km/h plays a pass-and-echo
// accent once at the centreline, not again before the clip's length + 2 s.
// Sampled ten times a second and faded every frame, all on unscaled time,
// so it keeps working while the game clock stands still. Main thread.

#include <vector>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class AudioListener;
class AudioSource;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class LindmoorTunnelAudio : public platform::Behaviour {
  PLATFORM_TYPE(LindmoorTunnelAudio, platform::Behaviour, "QuorvaneGames.LindmoorTunnelAudio", 0)

 public:
  LindmoorTunnelAudio() = default;
  LindmoorTunnelAudio(const LindmoorTunnelAudio&) = default;

  static constexpr float SampleInterval = 0.1f;       // s of unscaled time between samples
  static constexpr float PresenceRate = 2.0f;         // presence change per unscaled second, at most
  static constexpr float InsidePresence = 0.9f;       // above this the listener counts as inside
  static constexpr float EchoMinSpeed = 15.0f;        // km/h forward for the entry echo
  static constexpr float EchoPause = 2.0f;            // s after the echo's clip before another
  static constexpr float VentilationVolume = 0.32f;   // × presence
  static constexpr float RoomToneVolume = 0.22f;      // × presence
  static constexpr float NearbyFanVolume = 0.45f;     // × presence
  static constexpr float EntryEchoVolume = 0.25f;     // × presence
  static constexpr float OutdoorDuck = 0.9f;          // outdoor volume × (1 - this × presence)

  platform::Ref<platform::AudioListener> listener;  // looked up again when missing or inactive
  std::vector<platform::Vector3> route;             // centreline in local space, both mouths included
  std::vector<float> halfWidths;                    // m, audible half-width at each route point
  std::vector<platform::Ref<platform::Transform>> fans;  // jet fans, for the nearby fan sound
  platform::Ref<platform::AudioSource> ventilation;  // looping distant ventilation
  platform::Ref<platform::AudioSource> roomTone;     // looping enclosed ambience
  platform::Ref<platform::AudioSource> nearbyFan;    // spatial loop that follows the nearest fan
  platform::Ref<platform::AudioSource> entryEcho;    // pass-and-echo accent, once per entry
  std::vector<platform::Ref<platform::AudioSource>> outdoorAmbience;  // lowered inside
  std::vector<float> outdoorVolumes;  // their authored volumes, stored at wake

  // The smoothed presence, 0..1.
  float Presence() const { return presence_; }
  float TargetPresence() const { return targetPresence_; }
  // The presence at a world point, and the closest centreline point found
  // (local space); 0 for a route of fewer than two points or a half-width
  // list of another length.
  float PresenceAt(const platform::Vector3& worldPoint, platform::Vector3& closestLocal) const;
  float PresenceAt(const platform::Vector3& worldPoint) const {
    platform::Vector3 ignored;
    return PresenceAt(worldPoint, ignored);
  }
  // Times the entry echo was played since the object woke.
  int EchoCount() const { return echoCount_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Sample(float now);
  platform::AudioListener* ResolveListener();
  void ApplyVolumes();

  platform::Transient<std::vector<platform::AudioListener*>> listenerScratch_;
  float targetPresence_ = 0.0f;
  float presence_ = 0.0f;
  float sampleAt_ = 0.0f;   // unscaled s
  float echoAfter_ = 0.0f;  // unscaled s
  bool wasInside_ = false;
  platform::Vector3 closestPoint_;  // local space
  int echoCount_ = 0;
};

}  // namespace QuorvaneGames
