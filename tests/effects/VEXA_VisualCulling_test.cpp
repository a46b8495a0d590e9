// The picture-only work of a driving demo car (wheel model placement, tyre
// deformation, wheel blur, calipers, dashboard) skipped while no camera draws
// it: once a camera shows it again, every pose and every tyre mesh is, bit for
// bit, what a twin that was never skipped shows, and the bodies moved alike.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_VehicleView.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/effects/VEXA_WheelBlur.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/visibility.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/culling_twin.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;
using platform_test::FirstDifference;
using platform_test::Picture;

constexpr int kShownFrames = 20;  // frames before the camera looks away
constexpr int kAwayFrames = 40;   // frames nothing draws the car

// Throttle, a weave and a brake: the wheels spin, steer and load up.
class Driver : public platform::Behaviour {
  PLATFORM_TYPE(Driver, platform::Behaviour, "Tests.CullingDriver", -100)
 public:
  std::shared_ptr<VEXA_Inputs> record = std::make_shared<VEXA_Inputs>();
  int step = 0;
  void FixedUpdate() override {
    const float t = static_cast<float>(step++) * 0.02f;
    record->throttleInput = t < 1.2f ? 0.8f : 0.0f;
    record->brakeInput = t < 1.2f ? 0.0f : 0.6f;
    record->steerInput = 0.7f * std::sin(2.0f * t);
  }
};

// Every float that shows: each transform's local pose below the car, each
// tyre copy's vertices, normals, tangents and box, each renderer's blur
// intensity; and the body's state.
Picture Take(VEXA_CarController& car) {
  Picture p;
  std::vector<platform::Transform*> transforms;
  car.gameObject().GetComponentsInChildren(transforms, true);
  for (const platform::Transform* t : transforms) {
    const Vector3 position = t->localPosition();
    const Quaternion rotation = t->localRotation();
    const float pose[7] = {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w};
    p.Add("pose of " + t->gameObject().name(), pose, 7);
  }
  std::vector<platform::MeshFilter*> filters;
  car.gameObject().GetComponentsInChildren(filters, true);
  for (const platform::MeshFilter* filter : filters) {
    const platform::Mesh* mesh = filter->sharedMesh();
    if (mesh == nullptr || mesh->name().find("(Tire Deformation)") == std::string::npos) continue;
    const std::string name = filter->gameObject().name() + " of " + filter->transform().parent()->gameObject().name();
    if (mesh->vertices().empty() || mesh->normals().empty() || mesh->tangents().empty()) {
      ADD_FAILURE() << "no vertex data on " << name;
      continue;
    }
    p.Add("vertices of " + name, &mesh->vertices()[0].x, mesh->vertices().size() * 3);
    p.Add("normals of " + name, &mesh->normals()[0].x, mesh->normals().size() * 3);
    p.Add("tangents of " + name, &mesh->tangents()[0].x, mesh->tangents().size() * 4);
    const Vector3 box[2] = {mesh->bounds().center(), mesh->bounds().extents()};
    p.Add("box of " + name, &box[0].x, 6);
  }
  std::vector<platform::MeshRenderer*> renderers;
  car.gameObject().GetComponentsInChildren(renderers, true);
  for (const platform::MeshRenderer* r : renderers) {
    const float blur = r->propertyBlock().GetFloat(VEXA_WheelBlur::BlurIntensityID());
    p.Add("blur of " + r->gameObject().name(), &blur, 1);
  }
  const platform::Rigidbody& body = *car.Rigid();
  const Vector3 v[3] = {body.position(), body.velocity(), body.angularVelocity()};
  p.Add("body", &v[0].x, 9);
  return p;
}

enum class Away {
  Never,        // the twin: always drawn
  BackEarly,    // the camera looks away, then back before the car's modules ask
  BackLate,     // back in the late pass, after they asked: the skipped work catches up
  NotDrawn,     // the camera stays, but the frames are not drawn (drawing on request)
  DrawnAfter,   // not drawn, and the last frame drawn after it ends (a renderer's DrawNow)
};

struct Shown {
  Picture away;    // after the frames nothing drew the car
  Picture back;    // after the frame that shows it again
  Picture later;   // one frame on
  int skipped = 0;  // catch-ups kept by the last frame away
};

Shown Drive(Away mode) {
  Shown run;
  platform::Runtime runtime;
  platform::Time::SetFixedDeltaTime(0.02f);
  platform::Time::SetCaptureDeltaTime(0.02f);
  GameObject* ground = GameObject::Create("Ground");
  ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
  ground->AddComponent<platform::BoxCollider>()->SetSize({400.0f, 1.0f, 400.0f});
  VEXA_DemoCarOptions options;
  options.presentation = true;  // wheel blur, level of detail, dashboard
  options.mechanics = true;     // calipers and a driver figure
  VEXA_DemoCar::Register("CullingCar", options);
  VEXA_CarController* car = VEXA_DemoCar::Spawn("CullingCar", {0.0f, 0.5f, 0.0f});
  auto* driver = GameObject::Create("Driver")->AddComponent<Driver>();
  car->Inputs()->OverrideInputs(driver->record);
  platform::Camera* camera = platform_test::ViewingCamera(car->transform().position());
  auto* aim = camera->gameObject().AddComponent<platform_test::CullingAim>();
  aim->target = platform::Ref<platform::Transform>(&car->transform());
  aim->late = mode == Away::BackLate;
  runtime.RunFrames(kShownFrames);

  const bool looksAway = mode == Away::BackEarly || mode == Away::BackLate;
  const bool undrawn = mode == Away::NotDrawn || mode == Away::DrawnAfter;
  aim->away = looksAway;
  if (undrawn) platform::Visibility::SetFrameDrawing(platform::FrameDrawing::OnRequest);
  runtime.RunFrames(kAwayFrames);
  run.away = Take(*car);
  run.skipped = platform::Visibility::pendingCatchUps();

  aim->away = false;
  if (mode == Away::DrawnAfter) {
    runtime.RunFrames(1);
    platform::Visibility::CatchUpBeforeDraw();  // as GlRenderer::DrawNow does before it draws
  } else {
    if (undrawn) platform::Visibility::SetFrameDrawing(platform::FrameDrawing::EveryFrame);
    runtime.RunFrames(1);
  }
  run.back = Take(*car);
  platform::Visibility::SetFrameDrawing(platform::FrameDrawing::EveryFrame);
  runtime.RunFrames(1);
  run.later = Take(*car);
  return run;
}

class VisualCullingTest : public platform_test::RuntimeTest {
 protected:
  VisualCullingTest() { runtime_.reset(); }  // each run makes its own runtime
};

TEST_F(VisualCullingTest, ACarShownAgainLooksExactlyLikeItsNeverSkippedTwin) {
  const Shown twin = Drive(Away::Never);
  EXPECT_EQ(twin.skipped, 0);
  struct Case {
    const char* what;
    Away mode;
  };
  const Case cases[] = {
      {"turned back before the car's modules ask", Away::BackEarly},
      {"turned back in the late pass", Away::BackLate},
      {"frames not drawn, then drawn", Away::NotDrawn},
      {"frames not drawn, then drawn after the frame", Away::DrawnAfter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Shown run = Drive(c.mode);
    // The work was skipped: the car's parts stood still relative to it while
    // the body moved exactly as the twin's did.
    EXPECT_GE(run.skipped, 7) << "wheels, tyres, blur, calipers and dashboard kept catch-ups";
    EXPECT_NE(FirstDifference(run.away, twin.away), "");
    EXPECT_EQ(run.away.values.back(), twin.away.values.back()) << "the body's state";
    EXPECT_EQ(FirstDifference(run.back, twin.back), "");
    EXPECT_EQ(FirstDifference(run.later, twin.later), "");
  }
}

}  // namespace
