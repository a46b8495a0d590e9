/*
 * Builds the photo-mode controls as a tree of objects under the heads-up canvas and ties them to
 * one VEXA_UI_PhotoMode component. Small helpers each create an object with its layout and
 * graphics; Build chains them, stores the parts in the panel's fields and subscribes the panel's
 * methods to the buttons and the slider. The elevation buttons go through a relay component, since
 * they act on press and release instead of on a click. The settings sheet has to be built before
 * Build runs, because its shortcut is looked up there once.
 */
#include "vexa/demo/VEXA_DemoPhotoPanel.h"

#include <string>

#include "vexa/drivers/mobile/VEXA_UI_Joystick.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"
#include "vexa/ui/VEXA_UI_PhotoMode.h"

namespace QuorvaneGames {

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vector2;

const Color kPhotoFace(0.10f, 0.10f, 0.13f, 0.85f);
const Color kPhotoText(0.95f, 0.95f, 0.95f, 1.0f);
const Color kPhotoAccent(0.95f, 0.55f, 0.10f, 1.0f);

// A rectangle anchored at one point of its parent, by its pivot.
GameObject* PhotoRect(GameObject& parent, const char* name, Vector2 anchor, Vector2 pivot, Vector2 position,
                      Vector2 size) {
  // Both anchors are the same point, so `size` is the real size and `position` is the pivot's
  // offset from that point. A 200 wide button anchored at the left edge, with a centred pivot and
  // x = 110, spans 10 to 210.
  GameObject* object = GameObject::Create(name, &parent.transform());
  object->AddComponent<platform::RectTransform>()->SetLayout(anchor, anchor, pivot, position, size);
  return object;
}

GameObject* PhotoFill(GameObject& parent, const char* name) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  // Anchors on opposite corners with no offset and no extra size make the rectangle follow its
  // parent whenever that is resized.
  object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  return object;
}

platform::Image* PhotoPaint(GameObject& object, Color color, bool raycast) {
  auto* image = object.AddComponent<platform::Image>();
  image->color = color;
  // Set for faces and tracks that must catch the pointer, cleared for decoration, so a press on a
  // handle or a fill reaches the control beneath it.
  image->raycastTarget = raycast;
  return image;
}

platform::Text* PhotoLabel(GameObject& parent, const std::string& text, float size) {
  auto* label = PhotoFill(parent, "Label")->AddComponent<platform::Text>();
  label->text = text;
  label->fontSize = size;
  label->bold = true;
  label->alignment = platform::TextAnchor::MiddleCenter;
  label->color = kPhotoText;
  label->raycastTarget = false;
  return label;
}

platform::Button* PhotoButton(GameObject& parent, const char* name, const std::string& caption, Vector2 anchor,
                              Vector2 position, Vector2 size) {
  GameObject* object = PhotoRect(parent, name, anchor, {0.5f, 0.5f}, position, size);
  auto* button = object->AddComponent<platform::Button>();
  // The face is the part that catches the pointer, as the label on top of it opts out.
  button->targetGraphic = PhotoPaint(*object, kPhotoFace, true);
  PhotoLabel(*object, caption, 22.0f);
  return button;
}

VEXA_UI_Joystick* PhotoJoystick(GameObject& parent, const char* name, Vector2 anchor, Vector2 position) {
  GameObject* stick = PhotoRect(parent, name, anchor, {0.5f, 0.5f}, position, {240, 240});
  // The whole 240 x 240 background takes the touch, so a drag can begin anywhere on it and not
  // just on the handle.
  PhotoPaint(*stick, Color(0.3f, 0.3f, 0.35f, 0.5f), true);
  GameObject* handle = PhotoRect(*stick, "Handle", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {100, 100});
  PhotoPaint(*handle, Color(0.92f, 0.92f, 0.95f, 0.85f), false);
  auto* joystick = stick->AddComponent<VEXA_UI_Joystick>();
  joystick->backgroundSprite = stick->GetComponent<platform::RectTransform>();
  joystick->handleSprite = handle->GetComponent<platform::RectTransform>();
  return joystick;
}

// Holds one elevation button of the panel down while the pointer presses it.
class DemoPhotoElevateRelay : public platform::Behaviour {
  PLATFORM_TYPE(DemoPhotoElevateRelay, platform::Behaviour, "Demo.PhotoElevateRelay", 0)

 public:
  DemoPhotoElevateRelay() = default;
  DemoPhotoElevateRelay(const DemoPhotoElevateRelay&) = default;

  platform::Ref<VEXA_UI_PhotoMode> panel;
  // Picks the pair of panel calls. It must not change between press and release, or the stop would
  // go to the other direction.
  bool up = true;

  // Starts the movement once; nothing here repeats while the button is held, so it lasts until
  // Release makes the matching stop call. Without a panel both handlers do nothing.
  void Press(platform::PointerEventData&) {
    if (VEXA_UI_PhotoMode* p = panel.get()) up ? p->StartElevateUp() : p->StartElevateDown();
  }
  void Release(platform::PointerEventData&) {
    if (VEXA_UI_PhotoMode* p = panel.get()) up ? p->StopElevateUp() : p->StopElevateDown();
  }
};

void PhotoElevateButton(GameObject& parent, const char* name, const char* caption, Vector2 position,
                        VEXA_UI_PhotoMode& panel, bool up) {
  platform::Button* button = PhotoButton(parent, name, caption, {1, 0}, position, {110, 90});
  auto* relay = button->gameObject().AddComponent<DemoPhotoElevateRelay>();
  relay->panel = &panel;
  relay->up = up;
  auto* trigger = button->gameObject().AddComponent<platform::EventTrigger>();
  // A click is reported only after the pointer comes up, too late for a button that acts while
  // held, so both edges are listened to.
  trigger->AddListener(platform::EventTriggerType::PointerDown, relay, &DemoPhotoElevateRelay::Press);
  trigger->AddListener(platform::EventTriggerType::PointerUp, relay, &DemoPhotoElevateRelay::Release);
}

// Returns the first match in hierarchy order, or nullptr. Inactive objects are searched as well,
// which matters because the settings sheet is built inactive.
GameObject* PhotoFindChild(GameObject& root, const std::string& name) {
  for (platform::RectTransform* rect : root.GetComponentsInChildren<platform::RectTransform>(true))
    if (rect->gameObject().name() == name) return &rect->gameObject();
  return nullptr;
}

}  // namespace

VEXA_UI_PhotoMode* VEXA_DemoPhotoPanel::Build(GameObject& hudCanvas, VEXA_UI_ModernDashboard& ui) {
  auto* panel = hudCanvas.AddComponent<VEXA_UI_PhotoMode>();
  panel->hideWhilePhotoMode = {ui.dashboard, ui.settings};

  GameObject* overlay = PhotoFill(hudCanvas, "Photo Mode Overlay");
  panel->photoModeOverlay = overlay;
  panel->hideWhileCapturing = overlay;  // the photo shows the scene alone

  // Along the 1500 wide bar, Capture takes 10 to 210, the mode button 230 to 530, the
  // field-of-view group 560 to 1120 and Exit, anchored at the right end, 1290 to 1490.
  GameObject* bar = PhotoRect(*overlay, "Photo Bar", {0.5f, 0}, {0.5f, 0}, {0, 24}, {1500, 70});
  PhotoPaint(*bar, Color(0.05f, 0.05f, 0.07f, 0.6f), false);
  PhotoButton(*bar, "Capture", "CAPTURE", {0, 0.5f}, {110, 0}, {200, 56})
      ->onClick.Subscribe(panel, &VEXA_UI_PhotoMode::Capture);
  platform::Button* mode = PhotoButton(*bar, "Camera Mode", "", {0, 0.5f}, {380, 0}, {300, 56});
  mode->onClick.Subscribe(panel, &VEXA_UI_PhotoMode::CycleCameraMode);
  // The caption was created empty; this reference lets the panel write the mode's name into it.
  panel->modeLabel = mode->GetComponentInChildren<platform::Text>(true);

  // Inside this group the caption takes 0 to 80, the slider 90 to 450 and the value 470 to 550.
  GameObject* fov = PhotoRect(*bar, "Field Of View", {0, 0.5f}, {0, 0.5f}, {560, 0}, {560, 56});
  auto* caption = PhotoLabel(*PhotoRect(*fov, "Caption", {0, 0.5f}, {0, 0.5f}, {0, 0}, {80, 56}), "FOV", 20.0f);
  caption->alignment = platform::TextAnchor::MiddleLeft;
  GameObject* track = PhotoRect(*fov, "FOV Slider", {0, 0.5f}, {0, 0.5f}, {90, 0}, {360, 16});
  auto* slider = track->AddComponent<platform::Slider>();
  slider->targetGraphic = PhotoPaint(*track, Color(0.05f, 0.05f, 0.07f, 0.9f), true);
  GameObject* fill = PhotoFill(*track, "Fill");
  PhotoPaint(*fill, kPhotoAccent, false);
  slider->fillRect = fill->GetComponent<platform::RectTransform>();
  // At 30 high on a 16 high track, the handle stands out 7 above and 7 below.
  GameObject* handle = PhotoRect(*track, "Handle", {0, 0.5f}, {0.5f, 0.5f}, {}, {14, 30});
  PhotoPaint(*handle, kPhotoText, false);
  slider->handleRect = handle->GetComponent<platform::RectTransform>();
  slider->onValueChanged.Subscribe(panel, &VEXA_UI_PhotoMode::OnFOVChanged);
  panel->fovSlider = slider;
  panel->fovLabel = PhotoLabel(*PhotoRect(*fov, "FOV Value", {0, 0.5f}, {0, 0.5f}, {470, 0}, {80, 56}), "", 22.0f);

  PhotoButton(*bar, "Exit Photo Mode", "EXIT", {1, 0.5f}, {-110, 0}, {200, 56})
      ->onClick.Subscribe(panel, &VEXA_UI_PhotoMode::TogglePhotoMode);

  // The touch controls of the photo camera, shown only with the mobile controller.
  GameObject* joysticks = PhotoFill(*overlay, "Photo Joysticks");
  panel->mobileJoysticksRoot = joysticks;
  panel->leftJoystick = PhotoJoystick(*joysticks, "Photo Left Stick", {0, 0}, {220, 300});
  // Spans 500 to 260 from the right edge, which clears the elevation buttons at 165 to 55.
  panel->rightJoystick = PhotoJoystick(*joysticks, "Photo Right Stick", {1, 0}, {-380, 300});
  PhotoElevateButton(*joysticks, "Elevate Up", "UP", {-110, 400}, *panel, true);
  PhotoElevateButton(*joysticks, "Elevate Down", "DOWN", {-110, 290}, *panel, false);
  // A switch of its own below the overlay's: the touch controls stay hidden when the overlay is
  // shown, until this group is activated too.
  joysticks->SetActive(false);
  overlay->SetActive(false);

  // The sheet, the shortcut and its button are each optional; if one is absent, the panel is still
  // built and returned, just without the shortcut.
  if (GameObject* settings = ui.settings.get())
    if (GameObject* shortcut = PhotoFindChild(*settings, "Photo Mode"))
      if (auto* button = shortcut->GetComponent<platform::Button>())
        button->onClick.Subscribe(panel, &VEXA_UI_PhotoMode::TogglePhotoMode);
  return panel;
}

}  // namespace QuorvaneGames
