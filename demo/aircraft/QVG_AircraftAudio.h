#pragma once
// QVG_AircraftAudio: the aircraft's engine and propeller loops, played from
// the flight model's engine speed and throttle. Enabled, it starts each
// source that has a clip, looping at volume 0; disabled, it stops both. Every
// frame both layers ease towards their pitch and gain.

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class AudioSource;
}

namespace QuorvaneGames::Aircraft {

class QVG_AircraftPhysics;

class QVG_AircraftAudio : public platform::Behaviour {
  PLATFORM_TYPE(QVG_AircraftAudio, platform::Behaviour, "QuorvaneGames.Aircraft.QVG_AircraftAudio", 0)

 public:
  QVG_AircraftAudio() = default;
  QVG_AircraftAudio(const QVG_AircraftAudio&) = default;

  platform::Ref<platform::AudioSource> engineSource;     // positional, the piston-engine loop
  platform::Ref<platform::AudioSource> propellerSource;  // positional, the propeller loop
  float referenceRpm = 1200.0f;  // RPM at which both loops play at their recorded pitch, >= 100
  float volume = 0.85f;          // 0..1, master gain of both layers

  // The targets of one frame.
  struct Targets {
    float pitch = 1.0f;
    float engineGain = 0.0f;
    float propellerGain = 0.0f;
  };
  Targets TargetsFor(float engineRpm, float throttle) const;

  // The per-frame easing (public so that a test can run one on its own).
  void Update() override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  platform::Ref<QVG_AircraftPhysics> physics_;
};

}  // namespace QuorvaneGames::Aircraft
