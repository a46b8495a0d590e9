/*
 * Makes the on-screen driving controls. EnableTouchControls only changes the settings, while
 * AddTouchControls builds the event system, the canvas and the controls of every kind, and hands
 * them to the VEXA_MobileInputs component on the canvas object. The round controls and the
 * steering wheel are drawn from two textures computed here from distance formulas, so no image
 * files are needed for them.
 */
#include "apps/vexa-demo/touch_controls.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/drivers/input/VEXA_MobileInputs.h"
#include "vexa/drivers/mobile/VEXA_UIController.h"
#include "vexa/drivers/mobile/VEXA_UI_Drag.h"
#include "vexa/drivers/mobile/VEXA_UI_Joystick.h"
#include "vexa/drivers/mobile/VEXA_UI_SteeringWheelController.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"

namespace demo_app {

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vector2;
using Kind = QuorvaneGames::VEXA_Settings::MobileController;

// White shapes with soft edges, tinted by the images that show them; made
// once per process.
struct Shapes {
  std::unique_ptr<platform::Texture2D> disc;  // a filled circle
  std::unique_ptr<platform::Texture2D> rim;   // a steering wheel: a ring with three spokes
};

// Coverage of a pixel of a `size` texture by a shape given as the signed
// distance (pixels, negative inside) of its centre.
template <class Distance>
std::unique_ptr<platform::Texture2D> Paint(int size, Distance distance) {
  auto texture = std::make_unique<platform::Texture2D>(size, size);
  // Half the size: the texture's centre, and also the radius that the distance function gets as
  // its third argument.
  const float c = static_cast<float>(size) * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = distance(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c, c);
      // The edge fades over one pixel: a distance of -0.5 or less gives full alpha, 0 gives one
      // half, and 0.5 or more gives none.
      texture->SetPixel(x, y, Color(1.0f, 1.0f, 1.0f, std::clamp(0.5f - d, 0.0f, 1.0f)));
    }
  texture->Apply();
  return texture;
}

const Shapes& TheShapes() {
  // Built on the first call and kept until the process ends, so the sprites made from these raw
  // texture pointers do not outlast them while the demo runs.
  static const Shapes shapes = [] {
    Shapes s;
    // With r = 64 the circle's radius is 63, which leaves a pixel at the border for the soft edge.
    s.disc = Paint(128, [](float x, float y, float r) { return std::hypot(x, y) - (r - 1.0f); });
    s.rim = Paint(256, [](float x, float y, float r) {
      const float radius = std::hypot(x, y);
      // With r = 128 the ring's middle line lies at radius 114 and the ring covers 102 to 126. The
      // spokes are 18 pixels thick and end at that middle line, hidden in the ring; the lower one
      // needs y < 0, as y points up. 1e9 stands for "not covered here".
      const float ring = std::fabs(radius - (r - 14.0f)) - 12.0f;
      // Spokes to 3, 9 and 6 o'clock, and the hub.
      const float across = radius < r - 14.0f ? std::min(std::fabs(y) - 9.0f, y < 0.0f ? std::fabs(x) - 9.0f : 1e9f)
                                              : 1e9f;
      const float hub = radius - 30.0f;
      // The smallest of the distances joins the shapes into one, without seams where they overlap.
      return std::min({ring, across, hub});
    });
    return s;
  }();
  return shapes;
}

GameObject* Rect(GameObject& parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  // The pivot is the centre, so position is the offset of the rectangle's middle from the anchor.
  // The throttle, 160 wide at -110 from the right edge, thus covers 30 to 190 units from that
  // edge.
  object->AddComponent<platform::RectTransform>()->SetLayout(anchor, anchor, {0.5f, 0.5f}, position, size);
  return object;
}

platform::Image* Disc(GameObject& object, Color color) {
  auto* image = object.AddComponent<platform::Image>();
  // Each image gets a sprite of its own over the one shared texture and differs only in its tint.
  image->sprite = platform::Sprite::Create(TheShapes().disc.get());
  image->color = color;
  return image;
}

void Label(GameObject& parent, const char* text, float size) {
  GameObject* object = GameObject::Create(std::string(text) + " Label", &parent.transform());
  // Fills the parent, so the text is centred on the button whatever its diameter.
  object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  auto* label = object->AddComponent<platform::Text>();
  label->text = text;
  label->fontSize = size;
  label->alignment = platform::TextAnchor::MiddleCenter;
  label->color = Color(1.0f, 1.0f, 1.0f, 0.95f);
}

// A round button in a corner of the screen.
QuorvaneGames::VEXA_UIController* Button(GameObject& parent, const char* name, const char* text, Vector2 anchor,
                                        Vector2 position, float diameter, Color color) {
  GameObject* object = Rect(parent, name, anchor, position, {diameter, diameter});
  Disc(*object, color);
  object->AddComponent<platform::Button>();
  // The text grows with the button: a diameter of 150 gives a font size of 42.
  Label(*object, text, diameter * 0.28f);
  return object->AddComponent<QuorvaneGames::VEXA_UIController>();
}

}  // namespace

bool ParseTouchKind(std::string_view name, Kind& kind) {
  struct Name {
    std::string_view name;
    Kind kind;
  };
  static constexpr Name kNames[] = {{"buttons", Kind::TouchScreen},
                                    {"tilt", Kind::Gyro},
                                    {"wheel", Kind::SteeringWheel},
                                    {"joystick", Kind::Joystick}};
  // The match is exact and case-sensitive; for an unknown name kind keeps its old value.
  for (const Name& n : kNames)
    if (n.name == name) {
      kind = n.kind;
      return true;
    }
  return false;
}

void EnableTouchControls(Kind kind) {
  QuorvaneGames::VEXA_Settings* settings = QuorvaneGames::VEXA_RuntimeSettings::VEXASettingsInstance();
  // Without a settings instance nothing changes, and the caller is not told.
  if (settings == nullptr) return;
  settings->mobileControllerEnabled = true;
  settings->mobileController = kind;
}

GameObject& AddTouchControls() {
  GameObject* eventSystem = GameObject::Create("EventSystem");
  eventSystem->AddComponent<platform::EventSystem>();
  eventSystem->AddComponent<platform::PointerInputModule>();

  auto* canvas = GameObject::Create("VEXA UI Canvas")->AddComponent<platform::Canvas>();
  GameObject& root = canvas->gameObject();
  // The parent of all the controls, kept apart from the canvas object so that they can be hidden
  // together.
  GameObject* mobile = GameObject::Create("Mobile", &root.transform());
  mobile->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});

  // Drags over the open screen turn the camera; the controls lie above.
  GameObject* look = GameObject::Create("Camera Drag", &mobile->transform());
  look->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  // Fully transparent, but still an image that a pointer can hit; it is made before the controls
  // so that they lie on top and take their own presses.
  look->AddComponent<platform::Image>()->color = Color(0.0f, 0.0f, 0.0f, 0.0f);
  look->AddComponent<QuorvaneGames::VEXA_UI_Drag>();

  // Deep and nearly opaque enough that the white labels read at 4.5:1 even
  // over a white sky.
  const Color grey(0.15f, 0.17f, 0.20f, 0.75f);
  const Color green(0.08f, 0.36f, 0.16f, 0.90f);
  const Color red(0.62f, 0.12f, 0.10f, 0.90f);
  const Color blue(0.12f, 0.28f, 0.70f, 0.90f);
  const Vector2 lowerLeft(0, 0), lowerRight(1, 0);

  // Sits on the canvas object, not on "Mobile", so hiding the controls does not switch off the
  // component that manages them.
  auto* inputs = root.AddComponent<QuorvaneGames::VEXA_MobileInputs>();
  inputs->mobileCanvas = mobile;
  // The steering buttons, the wheel and the joystick share the lower left corner and overlap
  // there, so they suit being shown one kind at a time.
  inputs->left = Button(*mobile, "Left", "<", lowerLeft, {110, 120}, 150, grey);
  inputs->right = Button(*mobile, "Right", ">", lowerLeft, {290, 120}, 150, grey);
  // The four pedals and switches keep at least 30 units between their edges: the throttle and
  // brake centres lie 180 apart, with radii of 80 and 70. Check these gaps when a size or position
  // changes.
  inputs->throttle = Button(*mobile, "Throttle", "GAS", lowerRight, {-110, 120}, 160, green);
  inputs->brake = Button(*mobile, "Brake", "BRAKE", lowerRight, {-290, 110}, 140, red);
  inputs->ebrake = Button(*mobile, "Handbrake", "HAND", lowerRight, {-110, 300}, 120, grey);
  inputs->nos = Button(*mobile, "Nitrous", "NOS", lowerRight, {-260, 280}, 110, blue);

  // The wheel: its image, trigger and group on one object.
  GameObject* wheel = Rect(*mobile, "Steering Wheel", lowerLeft, {200, 200}, {300, 300});
  auto* rim = wheel->AddComponent<platform::Image>();
  rim->sprite = platform::Sprite::Create(TheShapes().rim.get());
  rim->color = Color(0.92f, 0.92f, 0.95f, 0.80f);
  wheel->AddComponent<platform::EventTrigger>();
  wheel->AddComponent<platform::CanvasGroup>();
  // Added last, when the image, the trigger and the group are already on the object.
  inputs->steeringWheel = wheel->AddComponent<QuorvaneGames::VEXA_UI_SteeringWheelController>();

  GameObject* stick = Rect(*mobile, "Joystick", lowerLeft, {200, 200}, {260, 260});
  Disc(*stick, grey);
  GameObject* handle = Rect(*stick, "Handle", {0.5f, 0.5f}, {}, {110, 110});
  // The handle lets presses through to the disc below it, whose object carries the joystick
  // component.
  Disc(*handle, Color(0.92f, 0.92f, 0.95f, 0.85f))->raycastTarget = false;
  auto* joystick = stick->AddComponent<QuorvaneGames::VEXA_UI_Joystick>();
  joystick->backgroundSprite = stick->GetComponent<platform::RectTransform>();
  joystick->handleSprite = handle->GetComponent<platform::RectTransform>();
  inputs->joystick = joystick;
  return root;
}

}  // namespace demo_app
