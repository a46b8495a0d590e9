/*
 * Builds the Showroom scene from code when the scene manager calls the registered builder. The
 * demo car starts in a trigger volume 20 m before a lit turntable, and one customization component
 * ties together the display spot, the orbit camera, the player camera and the CLOSE canvas. The
 * order of the build matters: the car's template comes before its spawn, the player camera before
 * the search for it, and the customization component before the canvas whose button calls it.
 */
#include "apps/vexa-demo/showroom_scene.h"

#include "apps/vexa-demo/drive_scene.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_ShowroomCamera.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/camera_pipeline_data.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/ui/VEXA_CustomizationStation.h"

namespace demo_app {

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vector3;

const Vector3 kShowroomSpot{0.0f, 0.7f, 10.0f};   // the display spot, on the turntable
const Vector3 kShowroomStart{0.0f, 0.5f, -10.0f};  // the car's start, inside the trigger

void ShowroomLamp(GameObject& parent, Vector3 at, Color color) {
  GameObject* lamp = GameObject::Create("Showroom Light", &parent.transform());
  // The position is in world space, although the lamp is a child of the turntable with its uneven
  // scale of 9, 0.2 and 9. Both lamps hang about 8.4 m from the display spot (offsets of 5, 6 and
  // 3 m), well inside the range of 18 m.
  lamp->transform().SetPosition(at);
  auto* light = lamp->AddComponent<platform::Light>();
  light->SetType(platform::LightType::Point);
  light->SetColor(color);
  light->SetRange(18.0f);
  light->SetIntensity(2.5f);
}

// The showroom's control canvas: a CLOSE button bound to DisableCustomization.
GameObject* ShowroomCanvas(QuorvaneGames::VEXA_CustomizationDemo& showroom) {
  GameObject* canvas = GameObject::Create("Showroom Canvas");
  canvas->AddComponent<platform::Canvas>();
  canvas->AddComponent<platform::CanvasScaler>();
  GameObject* close = GameObject::Create("Close", &canvas->transform());
  // Anchored to the middle of the canvas's bottom edge, 30 units above it and 240 by 60 in size.
  close->AddComponent<platform::RectTransform>()->SetLayout({0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 30}, {240, 60});
  auto* face = close->AddComponent<platform::Image>();
  face->color = Color(0.20f, 0.22f, 0.27f, 1.0f);
  auto* button = close->AddComponent<platform::Button>();
  button->targetGraphic = face;
  GameObject* label = GameObject::Create("Label", &close->transform());
  // Stretched over the whole button by its anchors, so the text stays centred if the button's size
  // changes.
  label->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  auto* text = label->AddComponent<platform::Text>();
  text->text = "CLOSE";
  text->fontSize = 24.0f;
  text->alignment = platform::TextAnchor::MiddleCenter;
  button->onClick.Subscribe(&showroom, &QuorvaneGames::VEXA_CustomizationDemo::DisableCustomization);
  // Hidden at the start; the caller hands the canvas to the customization component as its
  // modificationCanvas.
  canvas->SetActive(false);
  return canvas;
}

void BuildShowroomScene(DemoContent& content) {
  AddSkyAndSun(Color(0.55f, 0.62f, 0.72f));
  GameObject* ground = AddShape("Ground", content.ground.get(), content.Ground(), {}, {}, Vector3::one());
  auto* groundCollider = ground->AddComponent<platform::BoxCollider>();
  groundCollider->SetSize({400.0f, 1.0f, 400.0f});
  // The box is 1 m thick, so a centre at -0.5 puts its top at y = 0.
  groundCollider->SetCenter({0.0f, -0.5f, 0.0f});

  GameObject* turntable = AddShape("Turntable", content.cylinder.get(), content.Paint(Color(0.75f, 0.75f, 0.80f)),
                                   {kShowroomSpot.x, 0.1f, kShowroomSpot.z}, {}, {9.0f, 0.2f, 9.0f});
  // The box's height of 1.0 is scaled by 0.2, so around the turntable's centre at y = 0.1 it
  // reaches from 0 to 0.2 m. The display spot at 0.7 lies half a metre above that floor.
  auto* floor = turntable->AddComponent<platform::BoxCollider>();
  floor->SetSize({0.7f, 1.0f, 0.7f});  // in the shape's scaled space: a 6.3 m square top to stand on
  ShowroomLamp(*turntable, kShowroomSpot + Vector3(-5.0f, 6.0f, -3.0f), Color(1.0f, 0.95f, 0.85f));
  ShowroomLamp(*turntable, kShowroomSpot + Vector3(5.0f, 6.0f, 3.0f), Color(0.85f, 0.90f, 1.0f));
  GameObject* spot = GameObject::Create("Display Spot");
  spot->transform().SetPosition(kShowroomSpot);

  // Has to come before the spawn, which refers to the car by its template name only.
  RegisterDriveCar(content);
  QuorvaneGames::VEXA_DemoCar::Spawn(QuorvaneGames::VEXA_DemoCar::TemplateName, kShowroomStart,
                                     platform::Quaternion::identity());
  GameObject::Create("VEXA_SceneManager")->AddComponent<QuorvaneGames::VEXA_SceneManager>();
  AddPlayerCamera();

  GameObject* orbit = GameObject::Create("Showroom Camera");
  // Inactive from the start, so the scene opens in the player camera's view.
  orbit->SetActive(false);
  auto* orbitCamera = orbit->AddComponent<platform::Camera>();
  orbitCamera->SetClearFlags(platform::CameraClearFlags::SolidColor);
  // The same colour that AddSkyAndSun gets above; change both together to keep the two views
  // alike.
  orbitCamera->SetBackgroundColor(Color(0.55f, 0.62f, 0.72f));
  orbit->AddComponent<platform::CameraPipelineData>();
  auto* showroomCamera = orbit->AddComponent<QuorvaneGames::VEXA_ShowroomCamera>();
  showroomCamera->target = spot;
  showroomCamera->distance = 9.0f;

  auto* showroom = GameObject::Create("Showroom")->AddComponent<QuorvaneGames::VEXA_CustomizationDemo>();
  showroom->showroomCamera = showroomCamera;
  // Finds the camera that AddPlayerCamera made, so this must stay after that call.
  showroom->VEXOCamera = platform::FindObjectOfType<QuorvaneGames::VEXA_Camera>();
  showroom->location = &spot->transform();
  showroom->modificationCanvas = ShowroomCanvas(*showroom);

  GameObject* trigger = GameObject::Create("Showroom Trigger");
  // The centre lies at y = 1.5 and the volume is 3 m high, so it stands on the ground and reaches
  // up to 3 m. Along z it covers -14 to -6, with the car's start at -10 in the middle.
  trigger->transform().SetPosition(kShowroomStart + Vector3(0.0f, 1.0f, 0.0f));
  auto* volume = trigger->AddComponent<platform::BoxCollider>();
  volume->SetSize({6.0f, 3.0f, 8.0f});
  volume->SetIsTrigger(true);
  auto* zone = trigger->AddComponent<QuorvaneGames::VEXA_CustomizationTrigger>();
  // The visible plate has the same 6 by 8 m outline as the trigger volume; resize both together.
  GameObject* marking = AddShape("Trigger Zone", content.box.get(), content.Paint(Color(0.10f, 0.70f, 0.95f)),
                                 kShowroomStart + Vector3(0.0f, 0.01f, 0.0f), {}, {6.0f, 0.02f, 8.0f});
  marking->transform().SetParent(&trigger->transform());
  zone->trigger = marking;
  platform::Debug::Log("Scene 'Showroom': the demo car starts in the showroom trigger before a lit turntable.");
}

}  // namespace

void RegisterShowroomScene(DemoContent& content) {
  // The builder keeps a reference to content, which must therefore live as long as the scene can
  // be loaded.
  platform::SceneManager::RegisterScene("Showroom", "Scenes/Showroom",
                                        [&content](platform::Scene&) { BuildShowroomScene(content); });
}

}  // namespace demo_app
