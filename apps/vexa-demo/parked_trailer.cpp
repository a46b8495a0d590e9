/*
 * Parks a demo trailer dressed in simple shapes, gives a start pose for a car just ahead of it,
 * and logs when the player's car couples or uncouples. ParkTrailer registers the template with a
 * dressing callback, spawns it by name and creates the object that carries the log. The log polls
 * the scene manager's active vehicle on each fixed step. The start pose derives from the same
 * parked position as the spawn, so moving the trailer moves the start too.
 */
#include "apps/vexa-demo/parked_trailer.h"

#include <string>

#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoTrailer.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace demo_app {

// Logs each hitch and unhitch of the player vehicle's trailer.
class HitchLog : public platform::Behaviour {
  PLATFORM_TYPE(HitchLog, platform::Behaviour, "Demo.HitchLog", 10)

 public:
  HitchLog() = default;
  HitchLog(const HitchLog&) = default;

 protected:
  // Compares the trailer on the hitch now with the one last reported and logs only a change. No
  // manager or no player car counts as no trailer, so losing the car while towing logs an unhitch.
  // A direct change from one trailer to another logs just the new hitch.
  void FixedUpdate() override {
    auto* manager = QuorvaneGames::VEXA_SceneManager::Existing();
    QuorvaneGames::VEXA_CarController* car = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
    QuorvaneGames::VEXA_TrailerController* trailer = car != nullptr ? car->ConnectedTrailer() : nullptr;
    if (trailer == towed_.get()) return;
    if (trailer != nullptr)
      platform::Debug::Log("Demo: '" + car->gameObject().name() + "' hitched the trailer '" +
                               trailer->gameObject().name() + "'.",
                           trailer);
    else
      platform::Debug::Log("Demo: the trailer was unhitched.");
    // Stored after the log line, or the same change would be reported again on the next step.
    towed_ = platform::Ref<QuorvaneGames::VEXA_TrailerController>(trailer);
  }

 private:
  platform::Ref<QuorvaneGames::VEXA_TrailerController> towed_;
};

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vector3;
using Trailer = QuorvaneGames::VEXA_DemoTrailer;

// On flat ground clear of the crates and ramps, its drawbar toward +z.
const Vector3 kTrailerParked{14.0f, Trailer::RestHeight, -22.0f};
constexpr float kCarHitchReach = 2.15f;  // m from the demo car's root back to its hitch trigger
constexpr float kGap = 1.5f;             // m between the two hitches at the trailer start

// The trailer's box, drawbar, legs, wheels and tail lamps, added to its template.
void DressTrailer(DemoContent& content, GameObject& root) {
  platform::Material* paint = content.Paint({0.20f, 0.35f, 0.65f});
  platform::Material* steel = content.Paint({0.30f, 0.30f, 0.32f});
  platform::Material* tire = content.Paint({0.08f, 0.08f, 0.08f});
  platform::Material* lamp = content.Paint({0.90f, 0.10f, 0.08f});
  // The shape is made at the origin and posed after it has its parent, so local and euler are
  // relative to that parent.
  auto part = [&](const char* name, platform::Mesh* mesh, platform::Material* material, Vector3 local, Vector3 scale,
                  platform::Transform& parent, Vector3 euler = {}) {
    GameObject* shape = AddShape(name, mesh, material, {}, {}, scale);
    shape->transform().SetParent(&parent, false);
    shape->transform().SetLocalPositionAndRotation(local, platform::Quaternion::Euler(euler));
  };
  // The box in paint with a dark rocker and bumper bar; the runtime keeps its mesh.
  auto* boxMesh = static_cast<platform::Mesh*>(platform::Runtime::Current().OwnRunTimeObject(Trailer::BoxMesh()));
  GameObject* box = AddShape("Box", boxMesh, paint, {}, {}, Vector3::one());
  box->transform().SetParent(&root.transform(), false);
  box->transform().SetLocalPosition(Trailer::BoxCenter());
  // Replaces the single paint given to AddShape. The list works by position, so its order has to
  // match the parts of the box mesh.
  box->GetComponent<platform::MeshRenderer>()->sharedMaterials = {paint, steel, tire, paint};
  const float nose = Trailer::BodyLength * 0.5f;
  // The drawbar fills the space from the body's front to the hitch. With a body 4 long and a reach
  // of 3, the nose is at 2, the drawbar is 1 long and its center lies at 2.5.
  const float drawbar = Trailer::HitchReach - nose;
  part("Drawbar", content.box.get(), steel, {0.0f, 0.05f, nose + drawbar * 0.5f}, {0.12f, 0.1f, drawbar},
       root.transform());
  if (platform::Transform* legs = root.transform().Find("Legs"))
    part("Leg", content.box.get(), steel, {}, {1.6f, 0.5f, 0.2f}, *legs);
  // The cylinder's thin y axis (0.22) is turned a quarter about z to lie along x as the axle,
  // while the other two scales carry the diameter. A wheel model that is not found gets no tire.
  for (const char* name : Trailer::WheelNames)
    if (platform::Transform* model = root.transform().Find(std::string("Wheel Models/") + name))
      part("Tire", content.cylinder.get(), tire, {}, {Trailer::WheelRadius * 2.0f, 0.22f, Trailer::WheelRadius * 2.0f},
           *model, {0.0f, 0.0f, 90.0f});
  for (const char* name : {"Lamps/TailLamp_L", "Lamps/TailLamp_R"})
    if (platform::Transform* at = root.transform().Find(name))
      part("Lens", content.box.get(), lamp, {}, {0.3f, 0.12f, 0.05f}, *at);
}

}  // namespace

void ParkTrailer(DemoContent& content) {
  // Registered before the spawn, which looks the template up by name. The callback holds content
  // by reference, so content must outlive any dressing of this template.
  Trailer::Register(Trailer::TemplateName, [&content](GameObject& root) { DressTrailer(content, root); });
  Trailer::Spawn(Trailer::TemplateName, kTrailerParked);
  GameObject::Create("Demo_HitchLog")->AddComponent<HitchLog>();
}

void TrailerStart(Vector3& position, platform::Quaternion& heading) {
  // Adds the trailer's reach, the car's reach and the gap along +z: -22 + 2.15 + 1.5 gives -18.35,
  // plus HitchReach. The same x keeps both hitches in line, so the car can back straight on.
  position = {kTrailerParked.x, 0.5f, kTrailerParked.z + Trailer::HitchReach + kCarHitchReach + kGap};
  heading = platform::Quaternion::identity();
}

}  // namespace demo_app
