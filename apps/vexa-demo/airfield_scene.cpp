/*
 * Places the demo aircraft on the city's runway and adds two optional observers to it.
 * AddCityAircraft builds the aircraft and returns its autopilot, which the other two functions
 * take as their handle. The phase logger polls the autopilot in physics steps, and the follow
 * camera moves after the frame's updates. Both also need the flight physics component on the
 * autopilot's own object and do nothing without it.
 */
#include "apps/vexa-demo/airfield_scene.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "vexa/demo/aircraft/QVG_AircraftBuilder.h"
#include "vexa/demo/aircraft/QVG_AircraftPhysics.h"
#include "vexa/demo/city/LindmoorCity.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace demo_app {

using QuorvaneGames::Aircraft::QVG_AircraftAutopilot;
using QuorvaneGames::Aircraft::QVG_AircraftPhysics;
using platform::Vector3;

namespace {

// Polls the flight phase and writes one line whenever it differs from the last one logged.
class AircraftPhaseLog : public platform::Behaviour {
  PLATFORM_TYPE(AircraftPhaseLog, platform::Behaviour, "Demo.AircraftPhaseLog", 10)

 public:
  AircraftPhaseLog() = default;
  AircraftPhaseLog(const AircraftPhaseLog&) = default;
  platform::Ref<QVG_AircraftAutopilot> autopilot;

 protected:
  void FixedUpdate() override {
    QVG_AircraftAutopilot* pilot = autopilot.get();
    const QVG_AircraftPhysics* plane = pilot != nullptr ? pilot->GetComponent<QVG_AircraftPhysics>() : nullptr;
    // Waits until the physics has a body, so the height and airspeed are read from a live
    // aircraft. `logged_` lets the first phase through even when it equals the initial value of
    // `last_`.
    if (plane == nullptr || plane->Body() == nullptr || (logged_ && pilot->Phase() == last_)) return;
    logged_ = true;
    last_ = pilot->Phase();
    char text[160];
    std::snprintf(text, sizeof text, "Aircraft: %s at %.1f s, height %.1f m, airspeed %.1f m/s",
                  QuorvaneGames::Aircraft::QVG_FlightPhaseName(last_), static_cast<double>(platform::Time::fixedTime()),
                  static_cast<double>(plane->Height() - pilot->runwayStart.y), static_cast<double>(plane->Airspeed()));
    platform::Debug::Log(text);
  }

 private:
  bool logged_ = false;
  QVG_AircraftAutopilot::FlightPhase last_ = QVG_AircraftAutopilot::FlightPhase::Waiting;
};

// Behind the aircraft along its horizontal heading; on the ground 3 m above
// it, in the air 2 m below it, eased so the turns stay readable.
class AircraftFollowCamera : public platform::Behaviour {
  PLATFORM_TYPE(AircraftFollowCamera, platform::Behaviour, "Demo.AircraftFollowCamera", 20)

 public:
  AircraftFollowCamera() = default;
  AircraftFollowCamera(const AircraftFollowCamera&) = default;
  platform::Ref<platform::Transform> target;
  platform::Ref<QVG_AircraftPhysics> plane;

 protected:
  // Running after the ordinary updates lets the camera use the position the aircraft has reached
  // in this frame.
  void LateUpdate() override {
    const platform::Transform* t = target.get();
    const QVG_AircraftPhysics* p = plane.get();
    if (t == nullptr || p == nullptr) return;
    const Vector3 at = t->position();
    Vector3 back = t->forward();
    back.y = 0.0f;
    // Flattened to the horizontal, so pitching does not swing the camera up or down. When the nose
    // points almost straight up or down too little length is left to normalise, and world forward
    // stands in. Despite its name the vector points ahead, which is why it is subtracted below.
    back = back.magnitude() > 0.01f ? back.normalized() : Vector3::forward();
    const float lift = p->Grounded() ? 3.0f : -2.0f;
    // An airborne aircraft at (0, 50, 0) heading along +z gives (0, 48, -24).
    const Vector3 wanted = at - back * 24.0f + Vector3(0.0f, lift, 0.0f);
    // The exponential makes the easing independent of frame rate: one 0.04 s frame closes about
    // 9.5 % of the gap, the same as two of 0.02 s. The first frame uses 1 and jumps straight into
    // place, so the camera does not glide in from where it was created.
    const float k = placed_ ? 1.0f - std::exp(-2.5f * platform::Time::deltaTime()) : 1.0f;
    placed_ = true;
    transform().SetPosition(Vector3::Lerp(transform().position(), wanted, k));
    // Aimed at the aircraft itself and not eased, so it stays centred while the position lags.
    transform().LookAt(at);
  }

 private:
  bool placed_ = false;
};

}  // namespace

QVG_AircraftAutopilot* AddCityAircraft() {
  const QuorvaneGames::LindmoorCity& layout = QuorvaneGames::LindmoorCity::Default();
  QuorvaneGames::Aircraft::QVG_AircraftPlacement placement;
  // Position and heading both come from the city layout, so the aircraft follows the runway if the
  // layout changes.
  placement.runwayStart = layout.runwayStart;
  placement.runwayHeading = layout.runwayHeading;
  return QuorvaneGames::Aircraft::QVG_BuildAircraft(placement);
}

void AddAircraftPhaseLog(QVG_AircraftAutopilot& autopilot) {
  auto* log = platform::GameObject::Create("AircraftPhaseLog")->AddComponent<AircraftPhaseLog>();
  log->autopilot = platform::Ref<QVG_AircraftAutopilot>(&autopilot);
}

void AddAircraftCamera(QVG_AircraftAutopilot& autopilot, platform::Color sky) {
  auto* go = platform::GameObject::Create("Main Camera");
  go->SetTag("MainCamera");
  auto* camera = go->AddComponent<platform::Camera>();
  camera->SetClearFlags(platform::CameraClearFlags::SolidColor);
  camera->SetBackgroundColor(sky);
  camera->SetFarClipPlane(2500.0f);
  go->AddComponent<platform::AudioListener>();  // the aircraft is heard from the camera
  auto* follow = go->AddComponent<AircraftFollowCamera>();
  follow->target = platform::Ref<platform::Transform>(&autopilot.transform());
  follow->plane = platform::Ref<QVG_AircraftPhysics>(autopilot.GetComponent<QVG_AircraftPhysics>());
}

}  // namespace demo_app
