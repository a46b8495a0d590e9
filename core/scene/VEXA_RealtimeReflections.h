#pragma once
// VEXA_RealtimeReflections: the realtime reflection probe that follows the
// player vehicle. The scene manager adds it to its own object. After each
// frame it keeps one probe 1 m above the player vehicle and asks it for a new
// capture once the last one has finished and the update interval has passed
// (at once for a new player vehicle); it releases the probe while
// reflections are off, not allowed by the quality level, or without a player.

#include <string>

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class ReflectionProbe;
}

namespace QuorvaneGames {

class VEXA_SceneManager;
class VEXA_CarController;

class VEXA_RealtimeReflections : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_RealtimeReflections, platform::Behaviour, "QuorvaneGames.VEXA_RealtimeReflections", 0)

 public:
  static constexpr const char* ProbeName = "VEXA Player Reflection Probe";

  VEXA_RealtimeReflections() = default;
  VEXA_RealtimeReflections(const VEXA_RealtimeReflections&) = default;

  platform::Ref<VEXA_SceneManager> sceneManager;  // the scene manager on the same object
  platform::Ref<platform::ReflectionProbe> probe;  // the probe, or none
  platform::Ref<VEXA_CarController> lastPlayer;   // the vehicle of the last capture
  int renderId = -1;                              // the pending capture, -1 = none
  float nextCapture = 0.0f;                       // s of unscaled time before which no new capture starts
  bool warned = false;                            // the configuration warning was logged
  int excludedLayers = 0;                         // layer mask never drawn into the probe

  // Empty when the quality level allows realtime reflection probes; else the
  // warning telling the developer to enable them.
  static std::string ConfigurationWarning();
  // The power of two closest to `requested` (the higher one on a tie), clamped to 64..512.
  static int ProbeResolution(int requested);

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  void CreateProbe();
  void Release();
};

}  // namespace QuorvaneGames
