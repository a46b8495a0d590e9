/*
 * Builds the replay panel's widget tree in code and hands each part to the panel component that
 * runs it. Small helpers make rectangles, images, captions and buttons; the desktop and mobile
 * builders combine them and fill one control set each. AddReplayPanel assembles everything under
 * an inactive holder, ties in the settings page, the dashboard and the interface to hide, and
 * activates the holder last. A logger on the same holder then watches the panel and the current
 * director and reports changes.
 */
#include "apps/vexa-demo/replay_panel.h"

#include <string>

#include <fmt/format.h>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPanel.h"
#include "vexa/ui/VEXA_UIManager.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"
#include "vexa/ui/VEXA_UI_PageFader.h"

namespace demo_app {

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vector2;
using QuorvaneGames::VEXA_ReplayDirector;
using QuorvaneGames::VEXA_UI_ReplayPanel;

const Color kBar(0.07f, 0.07f, 0.09f, 0.88f);
const Color kKey(0.18f, 0.18f, 0.22f, 0.95f);
const Color kText(0.95f, 0.95f, 0.95f, 1.0f);
const Color kAccent(1.0f, 0.706f, 0.227f, 1.0f);
// Fully transparent but still usable as a raycast target, which is how the drag surface and the
// reveal blocker catch the pointer without being seen.
const Color kClear(0.0f, 0.0f, 0.0f, 0.0f);

// A rectangle by its lower left corner and size inside a parent laid out from its lower left.
GameObject* Box(GameObject& parent, const char* name, float x, float y, float w, float h) {
  // Both anchors and the pivot are at the parent's lower left, so the position and size stay fixed
  // when the parent is resized.
  GameObject* object = GameObject::Create(name, &parent.transform());
  object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h});
  return object;
}

// Anchors on opposite corners with no size offset make the child cover its parent and follow any
// change of its size.
GameObject* Stretch(GameObject& parent, const char* name) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  return object;
}

// Pass false for `raycast` on decoration such as a slider's fill or a check mark, so that the
// pointer reaches the control it lies on.
platform::Image* Fill(GameObject& object, Color color, bool raycast) {
  auto* image = object.AddComponent<platform::Image>();
  image->color = color;
  image->raycastTarget = raycast;
  return image;
}

// The text goes on a stretched child of its own, leaving the parent free to carry an image.
// Callers that need the label of a finished button fetch it again with GetComponentInChildren.
platform::Text* Caption(GameObject& parent, const std::string& text, float size, Color color = kText) {
  auto* label = Stretch(parent, "Label")->AddComponent<platform::Text>();
  label->text = text;
  label->fontSize = size;
  label->bold = true;
  label->alignment = platform::TextAnchor::MiddleCenter;
  label->color = color;
  return label;
}

platform::Button* Key(GameObject& parent, const char* name, const char* caption, float x, float y, float w, float h,
                      float font) {
  GameObject* object = Box(parent, name, x, y, w, h);
  auto* button = object->AddComponent<platform::Button>();
  // The background image does two jobs: it receives the pointer for the button and it is the
  // graphic the button's state transitions act on.
  button->targetGraphic = Fill(*object, kKey, true);
  Caption(*object, caption, font);
  return button;
}

// Play and pause icons inside the play button: a label each, one shown at a time.
void Icons(VEXA_UI_ReplayPanel::Controls& set, float font) {
  GameObject& button = set.playPauseButton->gameObject();
  // Hides the caption that Key made. This has to come before the icons are built, since their
  // labels are texts below the same button and the search should find only the caption.
  button.GetComponentInChildren<platform::Text>(true)->gameObject().SetActive(false);
  GameObject* play = Stretch(button, "Play Icon");
  Caption(*play, ">", font);
  GameObject* pause = Stretch(button, "Pause Icon");
  Caption(*pause, "||", font);
  set.playIcon = play;
  set.pauseIcon = pause;
}

// The timeline slider with its fill, handle and the marker track over the handle's range.
void Timeline(GameObject& parent, VEXA_UI_ReplayPanel::Controls& set, float x, float y, float w, float h,
              float marker) {
  GameObject* object = Box(parent, "Timeline", x, y, w, h);
  Fill(*object, Color(0.22f, 0.22f, 0.26f, 1.0f), true);
  auto* slider = object->AddComponent<platform::Slider>();
  // The slider gets no target graphic and no transition, so the track keeps its colour while it is
  // hovered or dragged.
  slider->transition = platform::Selectable::Transition::None;
  GameObject* fill = GameObject::Create("Fill", &object->transform());
  // Starts with no width at the left edge and the full height of the track; the slider receives
  // the rectangle below and sizes it by its value.
  fill->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {0, 1}, {0, 0.5f}, {}, {});
  Fill(*fill, Color(kAccent.r, kAccent.g, kAccent.b, 0.6f), false);
  slider->fillRect = fill->GetComponent<platform::RectTransform>();
  GameObject* handle = GameObject::Create("Handle", &object->transform());
  // The height is an offset to the stretched anchors, so the handle stands 10 taller than the
  // track: 28 on the desktop's 18, 36 on the mobile layout's 26.
  handle->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {0, 1}, {0.5f, 0.5f}, {}, {6, 10});
  Fill(*handle, kText, false);
  slider->handleRect = handle->GetComponent<platform::RectTransform>();
  // Created after the fill and the handle, so the markers draw over them and an impact marker gets
  // a click before the slider does. It covers the whole slider, so a marker's horizontal anchor
  // can be a fraction of the timeline.
  GameObject* track = Stretch(*object, "Markers");
  GameObject* impact = GameObject::Create("Impact Marker Template", &track->transform());
  impact->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {0, 1}, {0.5f, 0.5f}, {}, {marker, 8});
  auto* impactButton = impact->AddComponent<platform::Button>();
  impactButton->targetGraphic = Fill(*impact, Color(0.95f, 0.30f, 0.25f, 1.0f), true);
  GameObject* count = GameObject::Create("Count", &impact->transform());
  // Anchored to the top centre of the marker with its pivot at the bottom, so the number floats 2
  // above the marker whatever the marker's width.
  count->AddComponent<platform::RectTransform>()->SetLayout({0.5f, 1}, {0.5f, 1}, {0.5f, 0}, {0, 2}, {40, 24});
  auto* countLabel = count->AddComponent<platform::Text>();
  countLabel->fontSize = 18.0f;
  countLabel->bold = true;
  countLabel->alignment = platform::TextAnchor::MiddleCenter;
  countLabel->color = kText;
  // Both marker objects are only templates for the panel to work from. They stay inactive so that
  // neither shows up as a marker at the start of the timeline.
  impact->SetActive(false);
  GameObject* cut = GameObject::Create("Cut Marker Template", &track->transform());
  cut->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {0, 1}, {0.5f, 0.5f}, {}, {3, 14});
  Fill(*cut, Color(0.4f, 0.75f, 1.0f, 1.0f), false);
  cut->SetActive(false);
  set.timeline = slider;
  set.impactMarkerTemplate = impactButton;
  set.cutMarkerTemplate = cut;
}

platform::Text* Readout(GameObject& parent, const char* name, float x, float y, float w, float h, float font) {
  return Caption(*Box(parent, name, x, y, w, h), "", font);
}

// The two lists run in parallel, captions here and object names below, and both layouts fill
// shotButtons in this order. Reorder or extend them together, along with the loops that count to
// 6.
const char* const kShots[6] = {"AUTO", "TV", "CHASE", "ORBIT", "FREE", "HOOD"};
const char* const kShotNames[6] = {"Auto", "TV", "Chase", "Orbit", "Free", "Hood"};

// One bar along the bottom of a 1920 x 1080 screen.
void BuildDesktop(GameObject& root, VEXA_UI_ReplayPanel::Controls& set) {
  // A margin of 40 on either side of 1840 fills the 1920 reference width. Positions inside the bar
  // are measured from the bar's own lower left corner.
  GameObject* bar = Box(root, "Bar", 40, 24, 1840, 170);
  Fill(*bar, kBar, true);
  set.tagLabel = Caption(*Box(*bar, "Tag", 20, 126, 500, 36), "", 26.0f, kAccent);
  // Caption centres its text, so the alignment is overridden here to keep the tag at the left edge
  // as its length changes.
  set.tagLabel->alignment = platform::TextAnchor::MiddleLeft;
  set.timeLabel = Readout(*bar, "Time", 20, 86, 90, 30, 24.0f);
  Timeline(*bar, set, 120, 92, 1600, 18, 8);
  set.lengthLabel = Readout(*bar, "Length", 1730, 86, 90, 30, 24.0f);
  const float y = 16, h = 56;
  set.playPauseButton = Key(*bar, "Play Pause", "", 20, y, 70, h, 30.0f);
  Icons(set, 30.0f);
  set.rewindButton = Key(*bar, "Rewind", "<<", 100, y, 70, h, 26.0f);
  set.speedButton = Key(*bar, "Speed", "1x", 180, y, 90, h, 24.0f);
  // The label is the button's own caption, so writing the current speed into it changes what the
  // button reads.
  set.speedLabel = set.speedButton->gameObject().GetComponentInChildren<platform::Text>(true);
  set.saveButton = Key(*bar, "Save", "SAVE", 290, y, 100, h, 22.0f);
  set.resumeButton = Key(*bar, "Resume", "RESUME", 400, y, 170, h, 22.0f);
  set.exitButton = Key(*bar, "Exit", "EXIT", 580, y, 100, h, 22.0f);
  // The step of 112 leaves a gap of 8 between buttons 104 wide. The last one starts at 720 + 5 *
  // 112 = 1280 and ends at 1384, clear of the focus arrow at 1410; a seventh would run into it.
  for (int i = 0; i < 6; ++i)
    set.shotButtons.emplace_back(Key(*bar, kShotNames[i], kShots[i], 720.0f + 112.0f * static_cast<float>(i), y, 104, h, 20.0f));
  set.focusPrevButton = Key(*bar, "Focus Previous", "<", 1410, y, 56, h, 26.0f);
  set.focusLabel = Readout(*bar, "Focus", 1474, y, 290, h, 22.0f);
  set.focusNextButton = Key(*bar, "Focus Next", ">", 1772, y, 56, h, 26.0f);
}

// Two rows of larger buttons; the shots in a popup above the second row.
void BuildMobile(GameObject& root, VEXA_UI_ReplayPanel::Controls& set) {
  GameObject* bar = Box(root, "Mobile Bar", 40, 24, 1840, 250);
  Fill(*bar, kBar, true);
  set.tagLabel = Caption(*Box(*bar, "Tag", 20, 206, 600, 36), "", 28.0f, kAccent);
  set.tagLabel->alignment = platform::TextAnchor::MiddleLeft;
  // The lower edges of the two rows: the low one spans 16 to 100 and the top one 116 to 200, which
  // leaves room for the tag at 206.
  const float top = 116, low = 16, h = 84;
  set.playPauseButton = Key(*bar, "Mobile Play Pause", "", 20, top, 110, h, 40.0f);
  Icons(set, 40.0f);
  set.rewindButton = Key(*bar, "Mobile Rewind", "<<", 140, top, 110, h, 34.0f);
  set.timeLabel = Readout(*bar, "Time", 260, top, 100, h, 26.0f);
  // Raised by 30 so that the 26 high track sits near the middle of the 84 high row.
  Timeline(*bar, set, 370, top + 30, 1250, 26, 12);
  // Twice the marker width of 12 used here. The desktop set keeps the panel's default distance.
  set.markerMergeDistance = 24.0f;
  set.lengthLabel = Readout(*bar, "Length", 1630, top, 100, h, 26.0f);
  set.speedButton = Key(*bar, "Mobile Speed", "1x", 1730, top, 90, h, 28.0f);
  set.speedLabel = set.speedButton->gameObject().GetComponentInChildren<platform::Text>(true);
  set.saveButton = Key(*bar, "Mobile Save", "SAVE", 20, low, 150, h, 26.0f);
  set.resumeButton = Key(*bar, "Mobile Resume", "RESUME", 180, low, 220, h, 26.0f);
  set.exitButton = Key(*bar, "Mobile Exit", "EXIT", 410, low, 150, h, 26.0f);
  set.focusPrevButton = Key(*bar, "Mobile Focus Previous", "<", 600, low, 90, h, 34.0f);
  set.focusLabel = Readout(*bar, "Focus", 700, low, 400, h, 26.0f);
  set.focusNextButton = Key(*bar, "Mobile Focus Next", ">", 1110, low, 90, h, 34.0f);
  set.shotPopupButton = Key(*bar, "Shots", "AUTO", 1400, low, 420, h, 28.0f);
  // Handed over apart from the button so that the caption, which starts as AUTO, can be changed to
  // another shot's name.
  set.shotPopupLabel = set.shotPopupButton->gameObject().GetComponentInChildren<platform::Text>(true);
  // Its lower edge at 260 is 10 above the top of the 250 high bar. The six buttons run downwards
  // from 470 in steps of 92, so the first ends at 554 and the last starts at 10, inside the
  // popup's 560.
  GameObject* popup = Box(*bar, "Shot Popup", 1400, 260, 420, 560);
  Fill(*popup, kBar, true);
  for (int i = 0; i < 6; ++i)
    set.shotButtons.emplace_back(
        Key(*popup, kShotNames[i], kShots[i], 10, 470.0f - 92.0f * static_cast<float>(i), 400, 84, 28.0f));
  popup->SetActive(false);
  set.shotPopupRoot = popup;
}

// Closes the settings page before the Replay button's start.
class ReplaySettingsEntries : public platform::Behaviour {
  PLATFORM_TYPE(ReplaySettingsEntries, platform::Behaviour, "Demo.ReplaySettingsEntries", 0)

 public:
  ReplaySettingsEntries() = default;
  ReplaySettingsEntries(const ReplaySettingsEntries&) = default;

  platform::Ref<GameObject> settingsPage;
  void CloseSettings() {
    // The reference yields null once the page is gone, and the click then closes nothing.
    if (GameObject* page = settingsPage.get()) page->SetActive(false);
  }
};

// The dropdown's list template below it: a scroll view over one item (a
// toggle with its check mark and a label), kept inactive.
void DropdownTemplate(platform::Dropdown& dropdown, float itemHeight, float font) {
  GameObject* templ = GameObject::Create("Template", &dropdown.transform());
  // Hangs 2 below the dropdown's lower edge at the same width, and is four items high: 176 for
  // items of 44. Longer lists scroll inside it.
  templ->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 0}, {0.5f, 1}, {0, -2}, {0, itemHeight * 4.0f});
  Fill(*templ, kBar, true);
  GameObject* viewport = Stretch(*templ, "Viewport");
  // Clips the items to the list's rectangle; without it, scrolled items would draw outside the
  // list.
  viewport->AddComponent<platform::RectMask2D>();
  GameObject* content = GameObject::Create("Content", &viewport->transform());
  content->AddComponent<platform::RectTransform>()->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {}, {0, itemHeight});
  auto* scroll = templ->AddComponent<platform::ScrollRect>();
  scroll->content = content->GetComponent<platform::RectTransform>();
  scroll->viewport = viewport->GetComponent<platform::RectTransform>();
  scroll->horizontal = false;
  scroll->movementType = platform::ScrollRect::MovementType::Clamped;
  // The single item that the dropdown repeats for each option. Its toggle marks the selected
  // option with the check, and its label becomes itemText, so both must lie below the template.
  GameObject* item = GameObject::Create("Item", &content->transform());
  item->AddComponent<platform::RectTransform>()->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {}, {0, itemHeight});
  auto* toggle = item->AddComponent<platform::Toggle>();
  toggle->targetGraphic = Fill(*item, kKey, true);
  // Centred vertically: with a height of 44 the 10 high mark starts at 17, leaving 17 above it.
  GameObject* check = Box(*item, "Item Checkmark", 12, itemHeight * 0.5f - 5.0f, 10, 10);
  toggle->graphic = Fill(*check, kAccent, false);
  dropdown.itemText = Caption(*item, "", font);
  dropdown.dropdownTemplate = templ->GetComponent<platform::RectTransform>();
  // Deactivated only once it is fully built; the dropdown shows its list from it when opened.
  templ->SetActive(false);
}

// One line when the panel shows or hides and at each pause and play of its replay.
class ReplayPanelLog : public platform::Behaviour {
  PLATFORM_TYPE(ReplayPanelLog, platform::Behaviour, "Demo.ReplayPanelLog", 100)

 public:
  ReplayPanelLog() = default;
  ReplayPanelLog(const ReplayPanelLog&) = default;

  platform::Ref<VEXA_UI_ReplayPanel> panel;

 protected:
  void LateUpdate() override {
    const VEXA_UI_ReplayPanel* p = panel.get();
    if (p == nullptr) return;
    if (p->IsShown() != shown_) {
      shown_ = p->IsShown();
      platform::Debug::Log(shown_ ? fmt::format("Replay panel: shown ({} layout)", p->IsMobileLayout() ? "mobile" : "desktop")
                                  : std::string("Replay panel: hidden"));
      // Forgets the pause state, so that a replay shown later is judged afresh and not against the
      // last state of the one before.
      paused_ = -1;
    }
    const VEXA_ReplayDirector* d = VEXA_ReplayDirector::Current();
    if (!shown_ || d == nullptr) return;
    const int paused = d->IsPaused() ? 1 : 0;
    if (paused == paused_) return;
    // The first state seen after showing is logged only if it is a pause. A replay that opens
    // playing goes from -1 to 0 silently; a pause then logs one line, and the return to 0 logs
    // that it plays again.
    if (paused_ >= 0 || paused == 1)
      platform::Debug::Log(paused == 1 ? fmt::format("Replay panel: the replay is paused at {:.1f} s of {:.1f} s",
                                                     static_cast<double>(d->TimelinePosition()),
                                                     static_cast<double>(d->TimelineLength()))
                                       : std::string("Replay panel: the replay plays again"));
    paused_ = paused;
  }

 private:
  bool shown_ = false;
  int paused_ = -1;
};

}  // namespace

// Adds no options, so the caption and the item text start empty and the list's content is left to
// whoever holds the returned dropdown.
platform::Dropdown* SettingsDropdown(GameObject& row, const char* name, float x, float y, float w, float h) {
  GameObject* object = Box(row, name, x, y, w, h);
  Fill(*object, kKey, true);
  auto* dropdown = object->AddComponent<platform::Dropdown>();
  dropdown->targetGraphic = object->GetComponent<platform::Image>();
  dropdown->captionText = Caption(*object, "", 22.0f);
  DropdownTemplate(*dropdown, 44.0f, 22.0f);
  return dropdown;
}

VEXA_UI_ReplayPanel* AddReplayPanel(GameObject& hudCanvas, QuorvaneGames::VEXA_UIManager& ui) {
  GameObject* holder = Stretch(hudCanvas, "Replay Panel");
  holder->SetActive(false);  // configured before it wakes
  auto* panel = holder->AddComponent<VEXA_UI_ReplayPanel>();
  // The panel component sits on the holder and the visible tree on this child. The child can be
  // switched off while the component above it stays active and can show it again.
  GameObject* root = Stretch(*holder, "Replay Overlay");
  panel->panelRoot = root;
  panel->canvasGroup = root->AddComponent<platform::CanvasGroup>();
  root->AddComponent<QuorvaneGames::VEXA_UI_PageFader>();
  // The first child, so it lies behind both layouts and gets only the drags that miss their bars
  // and buttons.
  panel->dragSurface = Fill(*Stretch(*root, "Replay Drag Surface"), kClear, true);
  GameObject* desktop = Stretch(*root, "Replay Desktop");
  BuildDesktop(*desktop, panel->desktop);
  panel->desktopRoot = desktop;
  GameObject* mobile = Stretch(*root, "Replay Mobile");
  BuildMobile(*mobile, panel->mobile);
  mobile->SetActive(false);
  panel->mobileRoot = mobile;
  // The last child, so while active it covers both layouts and takes the pointer before any of
  // their buttons.
  GameObject* blocker = Stretch(*root, "Replay Reveal Blocker");
  panel->revealBlocker = Fill(*blocker, kClear, true);
  blocker->SetActive(false);
  root->SetActive(false);

  // The driving interface steps aside while a replay plays.
  panel->hideWhileReplaying.emplace_back(ui.dashboard.get());
  panel->hideWhileReplaying.emplace_back(ui.mobileControllers.get());
  // Looked up by name because it is optional: if the canvas has no such child, nothing is added to
  // the list.
  if (platform::Transform* damage = hudCanvas.transform().Find("Damage Panel"))
    panel->hideWhileReplaying.emplace_back(&damage->gameObject());

  // The settings page's entries: a row of its Replay card, below its description.
  if (GameObject* page = ui.settings.get()) {
    // If the card is not found at that path, the row goes straight onto the settings page, so the
    // entries exist either way.
    platform::Transform* list = page->transform().Find("Settings List/Settings Content/Replay Card");
    GameObject* row = GameObject::Create("Replay Entries", list != nullptr ? list : &page->transform());
    row->AddComponent<platform::RectTransform>()->SetLayout({0, 1}, {0, 1}, {0, 1}, {}, {840, 60});
    // Tells a layout group on the card to reserve the row's height of 60.
    row->AddComponent<platform::LayoutElement>()->preferredHeight = 60.0f;
    auto* entries = row->AddComponent<ReplaySettingsEntries>();
    entries->settingsPage = page;
    platform::Button* replay = Key(*row, "Replay", "REPLAY", 0, 0, 260, 60, 22.0f);
    // Subscribed while the holder is still inactive, ahead of any handler the panel adds on
    // waking, so the page closes before the replay starts.
    replay->onClick.Subscribe(entries, &ReplaySettingsEntries::CloseSettings);
    panel->settingsReplayButton = replay;
    panel->settingsSlowMoDropdown = SettingsDropdown(*row, "Crash Slow-Mo", 290, 0, 530, 60);
  }
  // The dashboard sits on the touch controls' canvas, outside the HUD canvas
  // that holds the panel, so its own search among its children would miss the
  // panel and show its replaying indicator over the panel's top bar.
  if (auto* dashboard = dynamic_cast<QuorvaneGames::VEXA_UI_ModernDashboard*>(&ui)) {
    dashboard->replayPanel = panel;
    // Marks the dashboard's own search as already done, so that it keeps the panel assigned here.
    dashboard->replayPanelSearched = true;
  }
  holder->AddComponent<ReplayPanelLog>()->panel = panel;
  // Comes last, because the panel and its logger wake here and need the roots, control sets and
  // references assigned above.
  holder->SetActive(true);
  return panel;
}

}  // namespace demo_app
