/*
 * Builds a replay panel with its controls in code and drives it with simulated pointer presses. A
 * test calls BuildPanel for the widgets and StartReplay for a running replay, then uses Click and
 * Frames to act and Alpha and Tag to read the outcome. Layout helpers place widgets relative to
 * their parent, and Centre turns a widget back into the screen point that Click presses. The
 * fixture's raw pointers are the shared state: the event system exists from construction, the
 * panel's widgets only after BuildPanel, and the director only after StartReplay has recorded.
 */
#pragma once
// Shared set-up of the replay panel suites: two recorded cars with a player
// camera (CameraDirectionTest), an event system, and a canvas holding a
// replay panel with a desktop control set laid out at known screen spots (a
// 1280 x 720 screen): an 800-unit timeline whose marker track carries the
// impact and cut templates, the transport buttons, six shot buttons, the
// focus arrows and labels; optionally a mobile set with a shot popup and the
// reveal blocker. The panel is configured before it wakes.

#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPanel.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPointerInput.h"
#include "tests/replay/replay_camera_support.h"
#include "vexa/ui/VEXA_UI_PageFader.h"

namespace replay_test {

using platform::GameObject;
using platform::Vector2;
using QuorvaneGames::VEXA_UI_ReplayPanel;

class PanelTest : public CameraDirectionTest {
 protected:
  // Repeats the size given to Screen::SetSize in the constructor, so the two must change together.
  static constexpr Vector2 kScreen{1280.0f, 720.0f};

  PanelTest() {
    platform::Screen::SetSize(1280, 720);
    events = GameObject::Create("EventSystem")->AddComponent<platform::EventSystem>();
  }
  // The photo mode flag and the settings instance outlive a test, so both are put back here for
  // the next one.
  ~PanelTest() override {
    QuorvaneGames::VEXA_PhotoMode::IsActive = false;
    QuorvaneGames::VEXA_RuntimeSettings::VEXASettingsInstance()->mobileControllerEnabled = false;
  }

  // A rectangle centred at `position` from the screen centre.
  static GameObject* Rect(GameObject& parent, const char* name, Vector2 position, Vector2 size) {
    // The position counts from the parent's centre. It equals an offset from the screen centre
    // only while the parents themselves fill the screen; the marker templates, for example, are
    // placed from the middle of the timeline.
    GameObject* object = GameObject::Create(name, &parent.transform());
    object->AddComponent<platform::RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position,
                                                               size);
    return object;
  }
  static GameObject* Fill(GameObject& parent, const char* name) {
    GameObject* object = GameObject::Create(name, &parent.transform());
    // Anchors at opposite corners with zero offset and size make the rectangle take its parent's
    // full size.
    object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    return object;
  }
  static platform::Text* Label(GameObject& parent, const char* text, Vector2 size = {70.0f, 30.0f}) {
    // The label always sits in the middle of its parent, so a free-standing one needs a Rect
    // around it to carry its position, as the time and focus labels do.
    auto* label = Rect(parent, "Label", {}, size)->AddComponent<platform::Text>();
    label->text = text;
    return label;
  }
  static platform::Button* Btn(GameObject& parent, const char* name, Vector2 position, const char* caption = "") {
    GameObject* object = Rect(parent, name, position, {80.0f, 40.0f});
    auto* face = object->AddComponent<platform::Image>();
    face->color = platform::Color(0.2f, 0.2f, 0.25f, 1.0f);
    auto* button = object->AddComponent<platform::Button>();
    button->targetGraphic = face;
    Label(*object, caption)->color = platform::Color(0.9f, 0.9f, 0.9f, 1.0f);
    return button;
  }
  static platform::Image* FullScreen(GameObject& parent, const char* name) {
    auto* image = Fill(parent, name)->AddComponent<platform::Image>();
    // Zero alpha keeps the image invisible over the whole screen while the object still has a
    // graphic.
    image->color = platform::Color(0, 0, 0, 0);
    return image;
  }

  // Screen position of an object's rectangle centre.
  static Vector2 Centre(const platform::Component& c) {
    const platform::Vector3 p = c.transform().position();
    const platform::Rect r = c.gameObject().GetComponent<platform::RectTransform>()->rect();
    // The transform gives the pivot and the rectangle is local to it, so its centre is added. With
    // the 0.5 pivots used here that offset is zero. The sum ignores scale and rotation, and the
    // object must have a RectTransform.
    return {p.x + r.center().x, p.y + r.center().y};
  }

  // Lays out one control set around the button row at height y. With y = -300 the timeline lies at
  // -240 and the focus row at -180, while the tag label stays at 300 for either set.
  void BuildSet(GameObject& root, VEXA_UI_ReplayPanel::Controls& set, float y) {
    set.playPauseButton = Btn(root, "Play Pause", {-560, y});
    set.playIcon = Rect(set.playPauseButton->gameObject(), "Play Icon", {}, {10, 10});
    set.pauseIcon = Rect(set.playPauseButton->gameObject(), "Pause Icon", {}, {10, 10});
    set.rewindButton = Btn(root, "Rewind", {-470, y});
    set.speedButton = Btn(root, "Speed", {-380, y});
    // The set is built below an inactive holder, so the search has to include inactive objects to
    // find the caption.
    set.speedLabel = set.speedButton->gameObject().GetComponentInChildren<platform::Text>(true);
    // Centred and 800 wide, the timeline spans x = 240 to 1040 on the 1280 wide screen, so its
    // middle is at 640.
    GameObject* timeline = Rect(root, "Timeline", {0, y + 60}, {800, 20});
    timeline->AddComponent<platform::Image>()->color = platform::Color(0.1f, 0.1f, 0.1f, 1.0f);
    set.timeline = timeline->AddComponent<platform::Slider>();
    GameObject* track = Fill(*timeline, "Markers");
    auto* impact = Rect(*track, "Impact Marker Template", {}, {12, 20});
    impact->AddComponent<platform::Image>();
    impact->AddComponent<platform::Button>();
    Label(*impact, "", {20, 20});
    // Templates stay inactive so that they neither show nor take clicks themselves.
    impact->SetActive(false);
    set.impactMarkerTemplate = impact->GetComponent<platform::Button>();
    GameObject* cut = Rect(*track, "Cut Marker Template", {}, {2, 20});
    cut->SetActive(false);
    set.cutMarkerTemplate = cut;
    set.timeLabel = Label(*Rect(root, "Time", {-290, y}, {70, 30}), "");
    set.lengthLabel = Label(*Rect(root, "Length", {-220, y}, {70, 30}), "");
    set.saveButton = Btn(root, "Save", {-130, y}, "SAVE");
    set.resumeButton = Btn(root, "Resume", {-40, y}, "RESUME");
    set.exitButton = Btn(root, "Exit", {50, y}, "EXIT");
    const char* shots[6] = {"Auto", "TV", "Chase", "Orbit", "Free", "Hood"};
    // Centres run from 140 to 565 in steps of 85, leaving 5 units between the 80-wide buttons. The
    // last one ends at 605, inside the half width of 640. List order follows the names above.
    for (int i = 0; i < 6; ++i) set.shotButtons.emplace_back(Btn(root, shots[i], {140.0f + 85.0f * i, y}, shots[i]));
    set.focusPrevButton = Btn(root, "Focus Previous", {-560, y + 120});
    set.focusNextButton = Btn(root, "Focus Next", {-380, y + 120});
    set.focusLabel = Label(*Rect(root, "Focus", {-470, y + 120}, {200, 30}), "", {200, 30});
    set.tagLabel = Label(*Rect(root, "Tag", {0, 300}, {400, 40}), "", {400, 40});
  }

  // The panel on an active object, its overlay root inactive below a canvas.
  VEXA_UI_ReplayPanel* BuildPanel(bool withMobile = false, float mergeDistance = 0.0f) {
    canvas = GameObject::Create("Canvas")->AddComponent<platform::Canvas>();
    GameObject* holder = Fill(canvas->gameObject(), "Replay Panel");
    // Switching the holder off before the component is added delays the panel's waking until the
    // SetActive(true) at the end, when its references are set. Anything the panel reads on waking
    // must be assigned between the two.
    holder->SetActive(false);
    panel = holder->AddComponent<VEXA_UI_ReplayPanel>();
    GameObject* root = Fill(*holder, "Overlay");
    panel->panelRoot = root;
    panel->canvasGroup = root->AddComponent<platform::CanvasGroup>();
    root->AddComponent<QuorvaneGames::VEXA_UI_PageFader>();
    panel->dragSurface = FullScreen(*root, "Drag Surface");
    GameObject* desktopRoot = Fill(*root, "Desktop");
    panel->desktopRoot = desktopRoot;
    BuildSet(*desktopRoot, panel->desktop, -300);
    panel->desktop.markerMergeDistance = mergeDistance;
    if (withMobile) {
      GameObject* mobileRoot = Fill(*root, "Mobile");
      panel->mobileRoot = mobileRoot;
      BuildSet(*mobileRoot, panel->mobile, -200);
      panel->mobile.markerMergeDistance = mergeDistance;
      // The popup is an empty object and the shot buttons are its siblings, so switching it does
      // not hide them.
      GameObject* popup = Rect(*mobileRoot, "Shot Popup", {0, 0}, {10, 10});
      popup->SetActive(false);
      panel->mobile.shotPopupRoot = popup;
      panel->mobile.shotPopupButton = Btn(*mobileRoot, "Shots", {560, 200});
      panel->mobile.shotPopupLabel = Label(*Rect(*mobileRoot, "Shot Name", {560, 150}, {90, 30}), "");
      platform::Image* blocker = FullScreen(*root, "Reveal Blocker");
      blocker->gameObject().SetActive(false);
      panel->revealBlocker = blocker;
    }
    hudA = GameObject::Create("Cluster", &canvas->transform());
    hudB = GameObject::Create("Gear Selector", &canvas->transform());
    // One object starts active and the other inactive, which lets a test tell restoring earlier
    // states from switching everything on.
    hudB->SetActive(false);
    panel->hideWhileReplaying = {hudA, hudB};
    settingsButton = Btn(canvas->gameObject(), "Settings Replay", {0, 100});
    dropdown = Rect(canvas->gameObject(), "Settings Slow-Mo", {0, 50}, {200, 30})->AddComponent<platform::Dropdown>();
    panel->settingsReplayButton = settingsButton;
    panel->settingsSlowMoDropdown = dropdown;
    holder->SetActive(true);
    return panel;
  }

  // Records `frames` steps and starts a replay, playing from the middle of its timeline.
  void StartReplay(int frames = 400, std::function<void(QuorvaneGames::VEXA_ReplayDirector&)> configure = {}) {
    Record(frames, std::move(configure));
    // A failed assertion leaves only this function, not the calling test. Record must come first
    // because it sets d.
    ASSERT_EQ(d->StartReplay(), QuorvaneGames::VEXA_ReplayStartResult::Started) << d->LastStartMessage();
    d->Seek(d->TimelineLength() * 0.5f);
    d->SetPaused(false);
  }

  void Frames(int n) { rt().RunFrames(n); }
  static platform::InputSystem& Input() { return platform::InputSystem::Current(); }
  void Click(const platform::Component& c) {
    // The point is taken once, so press and release share it even if the press moves the widget.
    // No frame runs in between.
    const Vector2 at = Centre(c);
    events->PointerDown(platform::EventSystem::kMouseLeftId, at);
    events->PointerUp(platform::EventSystem::kMouseLeftId, at);
  }
  float Alpha() const { return panel->canvasGroup->alpha; }
  // Reads the desktop set's label, even when a mobile set was built.
  std::string Tag() const { return panel->desktop.tagLabel->text; }

  platform::EventSystem* events = nullptr;
  platform::Canvas* canvas = nullptr;
  VEXA_UI_ReplayPanel* panel = nullptr;
  GameObject* hudA = nullptr;
  GameObject* hudB = nullptr;
  platform::Button* settingsButton = nullptr;
  platform::Dropdown* dropdown = nullptr;
};

}  // namespace replay_test
