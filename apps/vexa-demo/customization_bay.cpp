#include "apps/vexa-demo/customization_bay.h"

#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/ui/VEXA_CustomizationStation.h"

namespace demo_app {

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vector3;

// West of the start and behind it: cars that start on the road and drive
// straight ahead never come near it.
const Vector3 kBayCentre{-20.0f, 0.0f, -20.0f};
const Vector3 kBaySize{6.0f, 3.0f, 8.0f};  // m, x across, z along the way in
constexpr float kBayApproach = 20.0f;       // m from the start to the bay's open end

}  // namespace

void CustomizationBayStart(Vector3& spawn, platform::Quaternion& heading) {
  spawn = kBayCentre + Vector3(0.0f, 0.5f, kBaySize.z * 0.5f + kBayApproach);
  heading = platform::Quaternion::Euler(0.0f, 180.0f, 0.0f);  // facing -z, into the bay
}

void AddCustomizationBay(DemoContent& content) {
  GameObject* bay = GameObject::Create("Customization Bay");
  bay->transform().SetPosition(kBayCentre);
  // The floor, a shade lighter than the ground, and yellow edge lines (drawn only).
  AddShape("Bay Floor", content.box.get(), content.Paint(Color(0.32f, 0.32f, 0.36f)),
           kBayCentre + Vector3(0.0f, 0.01f, 0.0f), {}, {kBaySize.x, 0.02f, kBaySize.z})
      ->transform()
      .SetParent(&bay->transform());
  platform::Material* line = content.Paint(Color(0.95f, 0.80f, 0.10f));
  for (const float side : {-1.0f, 1.0f})
    AddShape("Bay Line", content.box.get(), line, kBayCentre + Vector3(side * kBaySize.x * 0.5f, 0.02f, 0.0f), {},
             {0.2f, 0.02f, kBaySize.z})
        ->transform()
        .SetParent(&bay->transform());
  AddShape("Bay Line (end)", content.box.get(), line, kBayCentre + Vector3(0.0f, 0.02f, -kBaySize.z * 0.5f), {},
           {kBaySize.x, 0.02f, 0.2f})
      ->transform()
      .SetParent(&bay->transform());
  GameObject* lamp = GameObject::Create("Bay Light", &bay->transform());
  lamp->transform().SetPosition(kBayCentre + Vector3(0.0f, 5.0f, 0.0f));
  auto* light = lamp->AddComponent<platform::Light>();
  light->SetType(platform::LightType::Point);
  light->SetColor(Color(1.0f, 0.95f, 0.80f));
  light->SetRange(12.0f);
  light->SetIntensity(2.0f);

  GameObject* volume = GameObject::Create("Customization Station", &bay->transform());
  volume->transform().SetPosition(kBayCentre + Vector3(0.0f, kBaySize.y * 0.5f, 0.0f));
  auto* collider = volume->AddComponent<platform::BoxCollider>();
  collider->SetSize(kBaySize);
  collider->SetIsTrigger(true);
  volume->AddComponent<QuorvaneGames::VEXA_CustomizationStation>();
}

}  // namespace demo_app
