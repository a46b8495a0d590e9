#include "vexa/demo/VEXA_DemoHud.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_InputActions.h"
#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/platform/input/input_action_asset.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/demo/VEXA_DemoSettingsSheet.h"
#include "vexa/ui/VEXA_SportyDamageUI.h"
#include "vexa/ui/VEXA_UIManager.h"
#include "vexa/ui/VEXA_UI_DashboardButton.h"
#include "vexa/ui/VEXA_UI_Informer.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"

namespace QuorvaneGames {

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vector2;

const Color kPanel(0.13f, 0.08f, 0.11f, 0.85f);  // warm dark grey: no green cast over the ground
const Color kButton(0.16f, 0.15f, 0.19f, 0.90f);
// Labels read at a contrast of 4.5:1 or more against what lies under them,
// the dark panels here even over a white sky: light text only, the badges
// and warnings dark enough for it.
const Color kText(0.95f, 0.95f, 0.95f, 1.0f);
const Color kDim(0.68f, 0.68f, 0.70f, 1.0f);
const Color kBadge(0.30f, 0.85f, 0.40f, 1.0f);
const Color kWarning(0.70f, 0.20f, 0.04f, 1.0f);  // fire: a deep orange
const Color kHudTrack(0.05f, 0.05f, 0.07f, 0.9f);    // the empty part of bars and gauges

// A rectangle anchored at one point of its parent, by its pivot.
GameObject* Rect(GameObject& parent, const char* name, Vector2 anchor, Vector2 pivot, Vector2 position, Vector2 size) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  object->AddComponent<platform::RectTransform>()->SetLayout(anchor, anchor, pivot, position, size);
  return object;
}

// A rectangle stretched over its parent.
GameObject* Fill(GameObject& parent, const char* name) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  return object;
}

// A rectangle given by its lower left corner and size inside a parent laid
// out from the lower left (reference pixels of the parent).
GameObject* At(GameObject& parent, const char* name, float x, float y, float w, float h) {
  return Rect(parent, name, {0, 0}, {0, 0}, {x, y}, {w, h});
}

platform::Image* HudPaint(GameObject& object, Color color, bool raycast = false) {
  auto* image = object.AddComponent<platform::Image>();
  image->color = color;
  image->raycastTarget = raycast;
  return image;
}

platform::Text* Label(GameObject& parent, const char* name, const std::string& text, float size, bool bold,
                      platform::TextAnchor alignment = platform::TextAnchor::MiddleCenter, Color color = kText) {
  auto* label = Fill(parent, name)->AddComponent<platform::Text>();
  label->text = text;
  label->fontSize = size;
  label->bold = bold;
  label->alignment = alignment;
  label->color = color;
  return label;
}

VEXA_UI_DashboardButton* DashButton(GameObject& parent, const char* name, const char* caption,
                                    VEXA_UI_DashboardButton::ButtonType type, float x, float y, float w, float h,
                                    bool badge, float fontSize) {
  GameObject* object = At(parent, name, x, y, w, h);
  HudPaint(*object, kButton, true);
  object->AddComponent<platform::Button>();
  Label(*object, "Label", caption, fontSize, true);
  auto* button = object->AddComponent<VEXA_UI_DashboardButton>();
  button->buttonType = type;
  if (badge) {
    GameObject* on = Rect(*object, "On", {0.5f, 0}, {0.5f, 0}, {0, 3}, {w - 16.0f, 4});
    HudPaint(*on, kBadge);
    on->SetActive(false);
    button->imageOn = on;  // set when the button is enabled, once the scene's manager is awake
  }
  return button;
}

// A status light: its caption on the panel and, below it, the lamp strip
// the manager lights (white) while the state is on. The caption never lies on
// the lamp, so it reads in both states.
platform::Image* Icon(GameObject& parent, const char* name, const char* caption, float x, float y) {
  GameObject* object = At(parent, name, x, y, 80, 34);
  Label(*At(*object, "Caption", 0, 8, 80, 26), "Label", caption, 20.0f, true, platform::TextAnchor::MiddleCenter, kDim);
  return HudPaint(*At(*object, "Lamp", 8, 0, 64, 6), Color(0, 0, 0, 0.2f));
}

GameObject* Page(GameObject& parent, const char* name, const char* title) {
  GameObject* page = Rect(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {900, 560});
  HudPaint(*page, Color(0.08f, 0.08f, 0.10f, 0.92f), true);  // takes the pointer: the scene below is not clicked
  GameObject* head = Rect(*page, "Title", {0.5f, 1}, {0.5f, 1}, {0, -20}, {860, 60});
  Label(*head, "Label", title, 40.0f, true);
  page->SetActive(false);
  return page;
}

// The list a spawn dropdown opens below itself: one row per vehicle (a
// toggle with its label) copied from the row kept in the inactive template.
void SpawnListTemplate(platform::Dropdown& dropdown) {
  constexpr float kRow = 48.0f;
  GameObject* list = GameObject::Create("Template", &dropdown.transform());
  list->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 0}, {0.5f, 1}, {0, -2}, {0, kRow * 4});
  HudPaint(*list, kPanel, true);
  GameObject* content = Fill(*list, "Content");
  GameObject* row = Rect(*content, "Item", {0, 1}, {0, 1}, {0, 0}, {320, kRow});
  auto* toggle = row->AddComponent<platform::Toggle>();
  toggle->targetGraphic = HudPaint(*row, kButton, true);
  dropdown.itemText = Label(*row, "Item Label", "", 22.0f, false);
  dropdown.dropdownTemplate = list->GetComponent<platform::RectTransform>();
  list->SetActive(false);
}

GameObject* SpawnPanel(GameObject& parent, const char* name, float y) {
  GameObject* panel = Rect(parent, name, {1, 0.5f}, {1, 0.5f}, {-30, y}, {320, 60});
  HudPaint(*panel, kPanel);
  GameObject* box = Fill(*panel, "Dropdown");
  auto* dropdown = box->AddComponent<platform::Dropdown>();
  dropdown->targetGraphic = HudPaint(*box, kButton, true);  // takes the click that opens the list
  dropdown->captionText = Label(*box, "Caption", "", 24.0f, false);
  SpawnListTemplate(*dropdown);
  panel->SetActive(false);
  return panel;
}

std::string Lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Keeps the rows of the key list whose text contains the filter's text,
// ignoring case; the list's group closes the gaps of the hidden ones.
class KeyListFilter : public platform::Behaviour {
  PLATFORM_TYPE(KeyListFilter, platform::Behaviour, "Demo.KeyListFilter", 0)

 public:
  KeyListFilter() = default;
  KeyListFilter(const KeyListFilter&) = default;

  struct Row {
    platform::Ref<GameObject> object;
    std::string text;  // what the row shows, without tags, lowered
  };
  std::vector<Row> rows;

  void Apply(const std::string& filter) {
    const std::string wanted = Lowered(filter);
    for (const Row& row : rows)
      if (GameObject* object = row.object.get()) {
        const bool keep = row.text.find(wanted) != std::string::npos;
        if (object->activeSelf() != keep) object->SetActive(keep);
      }
  }
};

GameObject* ListRow(GameObject& parent, const char* name, float height) {
  GameObject* row = GameObject::Create(name, &parent.transform());
  row->AddComponent<platform::RectTransform>()->SetLayout({0, 1}, {0, 1}, {0, 1}, {}, {840, height});
  row->AddComponent<platform::LayoutElement>()->preferredHeight = height;
  return row;
}

// The text field above the key list that filters it.
void KeyFilterField(GameObject& parent, KeyListFilter& filter) {
  GameObject* object = ListRow(parent, "Key Filter", 44);
  auto* field = object->AddComponent<platform::InputField>();
  field->targetGraphic = HudPaint(*object, kButton, true);
  GameObject* area = Fill(*object, "Text Area");
  area->GetComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-24, -8});
  field->textViewport = area->GetComponent<platform::RectTransform>();
  field->placeholder = Label(*area, "Placeholder", "Filter keys", 22.0f, false, platform::TextAnchor::MiddleLeft, kDim);
  field->textComponent = Label(*area, "Text", "", 22.0f, false, platform::TextAnchor::MiddleLeft);
  field->onValueChanged.Subscribe(&filter, &KeyListFilter::Apply);
}

// One rich-text row per action of the input asset with its first binding's
// display string.
void KeyList(GameObject& parent, KeyListFilter& filter) {
  GameObject* keys = GameObject::Create("Keys", &parent.transform());
  keys->AddComponent<platform::RectTransform>()->SetLayout({0, 1}, {0, 1}, {0, 1}, {}, {840, 0});
  auto* group = keys->AddComponent<platform::VerticalLayoutGroup>();
  group->spacing = 4.0f;
  group->childForceExpandHeight = false;
  const VEXA_InputActions* registry = VEXA_InputActions::Instance();
  const platform::InputActionAsset* asset = registry != nullptr ? registry->inputActions : nullptr;
  if (asset == nullptr) return;
  for (const auto& map : asset->actionMaps())
    for (const auto& action : map->actions()) {
      const std::string binding = action->bindings().empty() ? std::string() : action->GetBindingDisplayString(0);
      GameObject* row = GameObject::Create("Key " + action->name(), &keys->transform());
      row->AddComponent<platform::RectTransform>();
      auto* label = row->AddComponent<platform::RichText>();
      label->text = "<b>" + action->name() + "</b>   " + binding;
      label->fontSize = 22.0f;
      label->alignment = platform::TextAnchor::MiddleLeft;
      label->color = kText;
      filter.rows.push_back({row, Lowered(action->name() + "   " + binding)});
    }
}

// The damage panel's zone colours: white while intact, through amber to red
// as a zone is destroyed (left end destroyed, right end intact).
platform::Gradient DemoHealthGradient() {
  platform::Gradient g;
  g.SetKeys({{Color(0.90f, 0.10f, 0.05f, 1.0f), 0.0f}, {Color(1.00f, 0.62f, 0.05f, 1.0f), 0.5f}, {Color::white(), 1.0f}},
            {{1.0f, 0.0f}, {1.0f, 1.0f}});
  return g;
}

void BuildDamagePanel(GameObject& hud, VEXA_SportyDamageUI& widget) {
  GameObject* panel = Rect(hud, "Damage Panel", {0, 0.5f}, {0, 0.5f}, {30, 0}, {200, 330});
  HudPaint(*panel, kPanel);
  widget.canvasGroup = panel->AddComponent<platform::CanvasGroup>();
  widget.healthGradient = DemoHealthGradient();
  GameObject* body = At(*panel, "Body", 60, 90, 80, 170);
  HudPaint(*body, Color(0.35f, 0.35f, 0.40f, 1.0f));
  // Each zone's name on the body, beside its glow.
  struct ZoneName {
    const char* name;
    const char* caption;
    float x, y, w;
    platform::TextAnchor alignment;
  };
  const ZoneName zones[] = {{"Front Label", "FRONT", 0, 148, 80, platform::TextAnchor::MiddleCenter},
                            {"Rear Label", "REAR", 0, 2, 80, platform::TextAnchor::MiddleCenter},
                            {"Left Label", "L", 2, 75, 20, platform::TextAnchor::MiddleLeft},
                            {"Right Label", "R", 58, 75, 20, platform::TextAnchor::MiddleRight}};
  for (const ZoneName& zone : zones)
    Label(*At(*body, zone.name, zone.x, zone.y, zone.w, 20), "Label", zone.caption, 15.0f, true, zone.alignment);
  auto glow = [&](const char* name, float x, float y, float w, float h) {
    return HudPaint(*At(*panel, name, x, y, w, h), widget.normalColor);
  };
  widget.frontZoneGlow = glow("Front", 60, 262, 80, 12);
  widget.rearZoneGlow = glow("Rear", 60, 76, 80, 12);
  widget.leftZoneGlow = glow("Left", 46, 90, 12, 170);
  widget.rightZoneGlow = glow("Right", 142, 90, 12, 170);
  // Tyre icons in the vehicle's wheel order: front left, front right, rear left, rear right.
  const float tyres[4][2] = {{22, 220}, {160, 220}, {22, 110}, {160, 110}};
  for (const auto& t : tyres) {
    GameObject* icon = At(*panel, "Tyre", t[0], t[1], 20, 36);
    widget.wheelFlatIcons.emplace_back(HudPaint(*icon, VEXA_SportyDamageUI::kYellow));
    icon->SetActive(false);
  }
  GameObject* temp = At(*panel, "Engine Heat", 20, 40, 160, 16);
  HudPaint(*temp, kHudTrack);
  auto* tempSlider = temp->AddComponent<platform::Slider>();
  tempSlider->interactable = false;
  GameObject* tempFill = Fill(*temp, "Fill");
  widget.tempGaugeFill = HudPaint(*tempFill, VEXA_SportyDamageUI::kYellow);
  tempSlider->fillRect = tempFill->GetComponent<platform::RectTransform>();
  widget.tempSlider = tempSlider;
  temp->SetActive(false);
  // The warning flashes (its alpha): light text reads on the badge and on
  // the panel alike.
  GameObject* fire = At(*panel, "Fire", 20, 290, 160, 30);
  HudPaint(*fire, kWarning);
  Label(*fire, "Label", "FIRE", 22.0f, true);
  fire->SetActive(false);
  widget.fireWarningBadge = fire;
  GameObject* intensity = At(*panel, "Fire Intensity", 20, 14, 160, 12);
  HudPaint(*intensity, kHudTrack);
  auto* intensitySlider = intensity->AddComponent<platform::Slider>();
  intensitySlider->interactable = false;
  GameObject* intensityFill = Fill(*intensity, "Fill");
  HudPaint(*intensityFill, kWarning);
  intensitySlider->fillRect = intensityFill->GetComponent<platform::RectTransform>();
  widget.fireIntensitySlider = intensitySlider;
  intensity->SetActive(false);
}

// ---- The modern dashboard's gauges ----

const Color kHudFace(0.20f, 0.19f, 0.24f, 1.0f);     // dial faces, opaque: labels read over the arc below
// The revolution arc, needles and bars: amber, told apart from the orange of
// the car's own gauges under the HUD in the hood view.
const Color kHudAccent(1.0f, 0.68f, 0.18f, 1.0f);
constexpr float kHudDialSize = 210.0f;

platform::Image* HudFilledBar(GameObject& track, Color color) {
  platform::Image* fill = HudPaint(*Fill(track, "Fill"), color);
  fill->type = platform::Image::Type::Filled;
  fill->fillMethod = platform::Image::FillMethod::Horizontal;
  fill->fillOrigin = platform::Image::Left;
  fill->fillAmount = 0.0f;
  return fill;
}

// A scale label centred at `at` from the middle of its parent: the dashboard
// clones it for the other labels and moves them round the dial.
GameObject* HudTick(GameObject& parent, Vector2 at, float fontSize) {
  GameObject* tick = Rect(parent, "Tick_0", {0.5f, 0.5f}, {0.5f, 0.5f}, at, {44, 22});
  auto* label = tick->AddComponent<platform::Text>();
  label->text = std::string(1, '0');
  label->fontSize = fontSize;
  label->alignment = platform::TextAnchor::MiddleCenter;
  label->color = kText;
  return tick;
}

Vector2 HudOnCircle(float degrees, float radius) {
  const float a = degrees * 3.14159265f / 180.0f;
  return {std::cos(a) * radius, std::sin(a) * radius};
}

// A needle pointing up from the middle of the dial, turned through its pivot.
platform::RectTransform* HudNeedle(GameObject& dial, const char* name, float length, float width, Color color) {
  GameObject* pivot = Rect(dial, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {width, width});
  HudPaint(*Rect(*pivot, "Needle", {0.5f, 0.5f}, {0.5f, 0.0f}, {}, {width, length}), color);
  return pivot->GetComponent<platform::RectTransform>();
}

// Radial: the revolution arc round a dark face, with its needle and labels.
GameObject* HudRadialGauge(GameObject& cluster, VEXA_UI_ModernDashboard& ui) {
  GameObject* dial = At(cluster, "Radial Gauge", 25, 20, kHudDialSize, kHudDialSize);
  HudPaint(*Fill(*dial, "Arc Track"), kHudTrack);
  platform::Image* arc = HudPaint(*Fill(*dial, "Arc"), kHudAccent);
  arc->type = platform::Image::Type::Filled;
  arc->fillMethod = platform::Image::FillMethod::Radial360;
  arc->fillOrigin = platform::Image::Origin360Bottom;
  arc->fillClockwise = true;
  arc->fillAmount = VEXA_UI_ModernDashboard::arcGapHalf / 360.0f;
  ui.rpmFill = arc;
  // The arc's first 60 degrees and the unswept 60 after its end lie below
  // the line through the label ends: a plate there hides them.
  const float half = kHudDialSize * 0.5f;
  const float gapTop = half - half * std::tan(30.0f * 3.14159265f / 180.0f);
  HudPaint(*At(*dial, "Arc Gap", 0, 0, kHudDialSize, gapTop), kHudFace);
  HudPaint(*Rect(*dial, "Face", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {kHudDialSize - 28.0f, kHudDialSize - 28.0f}), kHudFace);
  ui.needlePivot = HudNeedle(*dial, "Needle Pivot", 50.0f, 6.0f, kHudAccent);
  HudTick(*dial, HudOnCircle(210.0f, 72.0f), 15.0f);
  Label(*Rect(*dial, "RPM Unit", {0.5f, 0}, {0.5f, 0}, {0, 14}, {120, 20}), "Label", "x1000 RPM", 14.0f, false,
        platform::TextAnchor::MiddleCenter, kDim);
  return dial;
}

// Analog: a plain face with a long needle and its labels near the rim.
GameObject* HudAnalogGauge(GameObject& cluster, VEXA_UI_ModernDashboard& ui) {
  GameObject* dial = At(cluster, "Analog Gauge", 25, 20, kHudDialSize, kHudDialSize);
  HudPaint(*Fill(*dial, "Analog Face"), Color(0.16f, 0.17f, 0.21f, 1.0f));
  ui.analogNeedlePivot = HudNeedle(*dial, "Analog Needle Pivot", 66.0f, 4.0f, kText);
  ui.analogTicks.emplace_back(HudTick(*dial, HudOnCircle(210.0f, 82.0f), 15.0f)->GetComponent<platform::RectTransform>());
  Label(*Rect(*dial, "RPM Unit", {0.5f, 0}, {0.5f, 0}, {0, 10}, {120, 20}), "Label", "x1000 RPM", 14.0f, false,
        platform::TextAnchor::MiddleCenter, kDim);
  return dial;
}

// Digital: the revolutions as digits over a bar.
GameObject* HudDigitalGauge(GameObject& cluster, VEXA_UI_ModernDashboard& ui) {
  GameObject* root = At(cluster, "Digital Gauge", 25, 20, kHudDialSize, kHudDialSize);
  HudPaint(*Fill(*root, "Digital Face"), kHudFace);
  ui.digitalRpmText = Label(*At(*root, "Digital RPM", 10, 96, 190, 80), "Label", "0", 56.0f, true);
  Label(*At(*root, "RPM Unit", 10, 64, 190, 26), "Label", "RPM", 18.0f, false, platform::TextAnchor::MiddleCenter, kDim);
  GameObject* track = At(*root, "Digital Track", 15, 30, 180, 18);
  HudPaint(*track, kHudTrack);
  ui.digitalRpmFill = HudFilledBar(*track, kHudAccent);
  return root;
}

// Minimal: a thin frame and nothing else, the speed and gear beside it.
GameObject* HudMinimalGauge(GameObject& cluster) {
  GameObject* root = At(cluster, "Minimal Gauge", 25, 20, kHudDialSize, kHudDialSize);
  const float edge = 8.0f, size = kHudDialSize;
  HudPaint(*At(*root, "Frame Bottom", 0, 0, size, edge), kText);
  HudPaint(*At(*root, "Frame Top", 0, size - edge, size, edge), kText);
  HudPaint(*At(*root, "Frame Left", 0, 0, edge, size), kText);
  HudPaint(*At(*root, "Frame Right", size - edge, 0, edge, size), kText);
  return root;
}

// A compact lamp: its label (graphic 0), the dot lit while the system acts
// (1) and the ring shown while it is ready (2).
std::vector<platform::Ref<platform::Graphic>> HudCompactLamp(GameObject& parent, const char* name, float x) {
  GameObject* lamp = At(parent, name, x, 6, 100, 30);
  platform::Text* label = Label(*At(*lamp, "Label", 0, 0, 56, 30), "Label", name, 18.0f, true,
                                platform::TextAnchor::MiddleRight, kDim);
  platform::Image* ring = HudPaint(*At(*lamp, "Ring", 62, 4, 22, 22), kDim);
  platform::Image* dot = HudPaint(*At(*lamp, "Dot", 66, 8, 14, 14), kHudAccent);
  return {platform::Ref<platform::Graphic>(label), platform::Ref<platform::Graphic>(dot),
          platform::Ref<platform::Graphic>(ring)};
}

// The compact telemetry bar: speed, gear, a horizontal revolution bar with
// its labels and three lamps, shown instead of the cluster.
GameObject* HudCompactGauge(GameObject& panel, VEXA_UI_ModernDashboard& ui) {
  const platform::Rect r = VEXA_DemoHud::kCompactRect;
  const platform::Rect box = VEXA_DemoHud::kGaugePanelRect;
  GameObject* root = Rect(panel, "Telemetry Gauge", {0, 0}, {0, 1}, {r.x() - box.x(), r.yMax() - box.y()}, r.size());
  HudPaint(*root, Color(0.09f, 0.08f, 0.11f, 0.95f));
  ui.telemetrySpeedText = Label(*At(*root, "Compact Speed", 0, 30, 150, 70), "Label", "0", 60.0f, true);
  ui.telemetrySpeedUnitText = Label(*At(*root, "Compact Unit", 0, 5, 150, 26), "Label", "KM/H", 18.0f, false,
                                    platform::TextAnchor::MiddleCenter, kDim);
  GameObject* gear = At(*root, "Compact Gear", 160, 20, 90, 70);
  HudPaint(*gear, kHudFace);
  ui.telemetryGearText = Label(*gear, "Label", "N", 44.0f, true);
  GameObject* track = At(*root, "Compact Track", 270, 46, 320, 16);
  HudPaint(*track, kHudTrack);
  ui.telemetryRpmFill = HudFilledBar(*track, kHudAccent);
  GameObject* ticks = At(*root, "Compact Ticks", 270, 66, 320, 30);
  GameObject* tick = Rect(*ticks, "Tick_0", {0, 0.5f}, {0.5f, 0.5f}, {}, {40, 24});
  auto* tickLabel = tick->AddComponent<platform::Text>();
  tickLabel->text = std::string(1, '0');
  tickLabel->fontSize = 15.0f;
  tickLabel->alignment = platform::TextAnchor::MiddleCenter;
  tickLabel->color = kText;
  ui.telemetryTicks.emplace_back(tick->GetComponent<platform::RectTransform>());
  ui.telemetryAbsIndicator = HudCompactLamp(*root, "ABS", 270);
  ui.telemetryEspIndicator = HudCompactLamp(*root, "ESP", 380);
  ui.telemetryTcsIndicator = HudCompactLamp(*root, "TCS", 490);
  return root;
}

// A status row: caption, bar and, for `percent`, the percentage after it.
platform::Image* HudStatusRow(GameObject& status, const char* name, const char* caption, Color color, float y,
                              platform::Ref<platform::Text>* percent) {
  GameObject* row = At(status, name, 0, y, 150, 26);
  Label(*At(*row, "Caption", 0, 0, 44, 26), "Label", caption, 16.0f, true, platform::TextAnchor::MiddleRight, kDim);
  GameObject* track = At(*row, "Track", 50, 0, 54, 26);
  HudPaint(*track, kHudTrack);
  if (percent != nullptr)
    *percent = Label(*At(*row, "Percent", 108, 0, 42, 26), "Label", "\u2014", 16.0f, false,
                     platform::TextAnchor::MiddleLeft);
  return HudFilledBar(*track, color);
}

// The gauge panel's contents: the cluster (the four dial styles, speed, gear,
// lamps and icons), the compact gauge, the status panel below its anchor
// and the recorder badges.
void BuildModernGauges(GameObject& panel, VEXA_UI_ModernDashboard& ui) {
  const platform::Rect box = VEXA_DemoHud::kGaugePanelRect;
  GameObject* cluster = Fill(panel, "Gauge Cluster");
  ui.legacyClusterRoot = cluster;
  ui.gaugeStyleRoots = {HudRadialGauge(*cluster, ui), HudAnalogGauge(*cluster, ui), HudDigitalGauge(*cluster, ui),
                        HudMinimalGauge(*cluster)};

  const platform::Rect speed = VEXA_DemoHud::kSpeedRect, gear = VEXA_DemoHud::kGearRect;
  GameObject* speedObject = At(*cluster, "Speed", speed.x() - box.x(), speed.y() - box.y(), speed.width(), speed.height());
  ui.speedText = Label(*speedObject, "Label", "0", 84.0f, true);
  GameObject* unit = At(*cluster, "Speed Unit", speed.x() - box.x(), speed.y() - box.y() - 40.0f, speed.width(), 38);
  ui.speedUnitText = Label(*unit, "Label", "KM/H", 26.0f, false, platform::TextAnchor::MiddleCenter, kDim);
  GameObject* gearObject = At(*cluster, "Gear", gear.x() - box.x(), gear.y() - box.y(), gear.width(), gear.height());
  HudPaint(*gearObject, kHudFace);
  ui.gearText = Label(*gearObject, "Label", "N", 60.0f, true);

  ui.absIndicator = {platform::Ref<platform::Graphic>(Icon(*cluster, "ABS", "ABS", 260, 205))};
  ui.espIndicator = {platform::Ref<platform::Graphic>(Icon(*cluster, "ESP", "ESP", 348, 205))};
  ui.tcsIndicator = {platform::Ref<platform::Graphic>(Icon(*cluster, "TCS", "TCS", 436, 205))};
  ui.headlightImage = Icon(*cluster, "Headlights", "LOW", 524, 205);
  ui.leftIndicatorImage = Icon(*cluster, "Left", "<", 612, 205);
  ui.rightIndicatorImage = Icon(*cluster, "Right", ">", 700, 205);
  // The status panel's anchor: its top edge, the panel 12 units below it.
  ui.legacyUtilityPanel = Rect(*cluster, "Utility Anchor", {0, 0}, {0, 1}, {645, 190}, {150, 10})
                              ->GetComponent<platform::RectTransform>();

  GameObject* compact = HudCompactGauge(panel, ui);
  ui.telemetryRoot = compact;

  GameObject* status = Rect(panel, "Vehicle Status", {0, 0}, {0, 1}, {645, 168}, {150, 98});
  ui.vehicleStatusPanel = status->GetComponent<platform::RectTransform>();
  ui.nosFill = HudStatusRow(*status, "Nitrous", "N2O", Color(0.25f, 0.60f, 1.00f, 1.0f), 72, nullptr);
  ui.fuelFill = HudStatusRow(*status, "Fuel", "FUEL", Color(1.00f, 0.75f, 0.20f, 1.0f), 36, &ui.fuelPercentText);
  ui.damageFill = HudStatusRow(*status, "Damage", "DMG", Color(0.90f, 0.25f, 0.15f, 1.0f), 0, &ui.damagePercentText);

  GameObject* recording = At(panel, "Recording", 530, 40, 110, 40);
  HudPaint(*recording, Color(0.70f, 0.18f, 0.18f, 1.0f));
  Label(*recording, "Label", "REC", 22.0f, true);
  recording->SetActive(false);
  ui.recordingIndicator = recording;
  GameObject* replaying = At(panel, "Replaying", 530, 40, 110, 40);
  HudPaint(*replaying, Color(0.15f, 0.45f, 0.22f, 1.0f));
  Label(*replaying, "Label", "PLAY", 22.0f, true);
  replaying->SetActive(false);
  ui.replayingIndicator = replaying;

  ui.hudRoots = {platform::Ref<GameObject>(cluster), platform::Ref<GameObject>(compact),
                 platform::Ref<GameObject>(status)};
  ui.ApplyGaugeStyle();
}

// Places a rectangle at a corner of its parent by the same corner.
void PlaceAtCorner(platform::RectTransform& rect, Vector2 corner, Vector2 position, Vector2 size) {
  rect.SetLayout(corner, corner, corner, position, size);
}

// Moves the gauge panel and the gear controls between the lower right
// corner and, while the touch controls take the lower corners, the top
// right one.
class DemoHudCorners : public platform::Behaviour {
  PLATFORM_TYPE(DemoHudCorners, platform::Behaviour, "QuorvaneGames.DemoHudCorners", 0)

 public:
  DemoHudCorners() = default;
  DemoHudCorners(const DemoHudCorners&) = default;

  platform::Ref<platform::RectTransform> gaugePanel;
  platform::Ref<platform::RectTransform> gearControls;

  void Place(bool touch) {
    touch_ = touch;
    const platform::Rect box = VEXA_DemoHud::kGaugePanelRect;
    const platform::Rect gears = VEXA_DemoHud::kGearControlsRect;
    const float margin = box.y();
    const float gap = box.x() - gears.xMax();
    if (platform::RectTransform* panel = gaugePanel.get())
      PlaceAtCorner(*panel, {1, touch ? 1.0f : 0.0f}, {-margin, touch ? -margin : margin}, box.size());
    if (platform::RectTransform* controls = gearControls.get()) {
      if (touch)
        PlaceAtCorner(*controls, {1, 1}, {-margin, -(margin + box.height() + gap)}, gears.size());
      else
        PlaceAtCorner(*controls, {1, 0}, {-(margin + box.width() + gap), gears.y()}, gears.size());
    }
  }

 protected:
  void LateUpdate() override {
    const VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
    const bool touch = settings != nullptr && settings->mobileControllerEnabled;
    if (touch != touch_) Place(touch);
  }

 private:
  bool touch_ = false;
};

}  // namespace

platform::Text* VEXA_DemoHud::TextPlate(GameObject& object, const std::string& text, float fontSize, Color color) {
  HudPaint(object, kPanel);
  auto* group = object.AddComponent<platform::HorizontalLayoutGroup>();
  group->padding = {12, 12, 0, 0};
  object.AddComponent<platform::ContentSizeFitter>()->horizontalFit = platform::ContentSizeFitter::FitMode::PreferredSize;
  GameObject* label = GameObject::Create("Label", &object.transform());
  label->AddComponent<platform::RectTransform>();
  auto* caption = label->AddComponent<platform::Text>();
  caption->text = text;
  caption->fontSize = fontSize;
  caption->alignment = platform::TextAnchor::MiddleCenter;
  caption->color = color;
  caption->raycastTarget = false;
  return caption;
}

VEXA_UI_ModernDashboard* VEXA_DemoHud::Build(GameObject& uiCanvas, GameObject* mobileControllers) {
  using Type = VEXA_UI_DashboardButton::ButtonType;
  GameObject* hud = GameObject::Create(CanvasName);
  auto* canvas = hud->AddComponent<platform::Canvas>();
  canvas->sortingOrder = 1;  // over the touch controls' canvas
  auto* scaler = hud->AddComponent<platform::CanvasScaler>();
  scaler->uiScaleMode = platform::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {kReferenceWidth, kReferenceHeight};
  scaler->matchWidthOrHeight = 0.5f;
  canvas->UpdateLayout();

  auto* ui = uiCanvas.AddComponent<VEXA_UI_ModernDashboard>();
  // In a live scene the dashboard was enabled as it was added: enabled again
  // once built, it applies the stored gauge style to the roots it now has.
  const bool enabledEarly = ui->isActiveAndEnabled();
  if (enabledEarly) ui->SetEnabled(false);
  ui->mobileControllers = mobileControllers;
  ui->indicatorIdleColor = kDim;  // idle lamps and labels still read on the dark panels

  // Dashboard: the gauge panel and the gear controls in a corner, the
  // button row along the top edge.
  GameObject* dashboard = Fill(*hud, "Dashboard");
  ui->dashboard = dashboard;
  GameObject* panel = Fill(*dashboard, "Gauge Panel");
  HudPaint(*panel, kPanel);
  BuildModernGauges(*panel, *ui);
  // Gear controls beside the panel: shift buttons (manual) or the selector (D/N/R/P).
  GameObject* gears = Fill(*dashboard, "Gear Controls");
  ui->gearUp = &DashButton(*gears, "Gear Up", "+", Type::GearUp, 0, 130, 90, 60, false, 22.0f)->gameObject();
  ui->gearDown = &DashButton(*gears, "Gear Down", "-", Type::GearDown, 0, 50, 90, 60, false, 22.0f)->gameObject();
  GameObject* dnrp = At(*gears, "DNRP", 0, 0, 90, 230);
  HudPaint(*dnrp, kPanel, true);
  auto* slider = dnrp->AddComponent<platform::Slider>();
  slider->direction = platform::Slider::Direction::TopToBottom;
  slider->SetRange(0.0f, 3.0f);
  slider->wholeNumbers = true;
  GameObject* handle = Rect(*dnrp, "Handle", {0.5f, 1}, {0.5f, 0.5f}, {}, {80, 46});
  HudPaint(*handle, Color(0.35f, 0.35f, 0.42f, 1.0f));
  slider->handleRect = handle->GetComponent<platform::RectTransform>();
  const char* positions[4] = {"D", "N", "R", "P"};
  for (int i = 0; i < 4; ++i)
    Label(*At(*dnrp, positions[i], 0, 230.0f - 46.0f - static_cast<float>(i) * 61.0f, 90, 46), "Label", positions[i],
          26.0f, true);
  slider->SetValueWithoutNotify(0.0f);
  dnrp->AddComponent<VEXA_UI_DashboardSlider>()->slider = slider;
  ui->dnrp = dnrp;
  ui->gearUpButton = ui->gearUp;
  ui->gearDownButton = ui->gearDown;
  ui->dnrpSelector = dnrp;

  auto* corners = dashboard->AddComponent<DemoHudCorners>();
  corners->gaugePanel = panel->GetComponent<platform::RectTransform>();
  corners->gearControls = gears->GetComponent<platform::RectTransform>();
  corners->Place(false);

  // The button row: small buttons along the top edge from the left corner.
  constexpr float kButtonWidth = 80.0f, kButtonHeight = 40.0f, kButtonStep = 86.0f;
  GameObject* row = Rect(*dashboard, "Buttons", {0, 1}, {0, 1}, {30, -20}, {11 * kButtonStep, kButtonHeight});
  struct Entry {
    const char* name;
    const char* caption;
    Type type;
    bool badge;
  };
  const Entry entries[] = {
      {"Engine", "ENGINE", Type::StartEngine, false}, {"Low Beams", "LIGHTS", Type::Headlights, true},
      {"Left Indicator", "<", Type::LeftIndicator, false}, {"Right Indicator", ">", Type::RightIndicator, false},
      {"ABS Button", "ABS", Type::ABS, true},        {"ESP Button", "ESP", Type::ESP, true},
      {"TCS Button", "TCS", Type::TCS, true},        {"Camera", "CAMERA", Type::ChangeCamera, false},
      {"Options", "OPTIONS", Type::Options, false},
      {"Trailer", "TRAILER", Type::TrailAttachDetach, false}, {"Rig", "RIG", Type::MechanicalRigVisibility, false},
  };
  float x = 0.0f;
  for (const Entry& e : entries) {
    VEXA_UI_DashboardButton* button =
        DashButton(*row, e.name, e.caption, e.type, x, 0, kButtonWidth, kButtonHeight, e.badge, 16.0f);
    if (e.type == Type::TrailAttachDetach) ui->trailerDetachButton = button->GetComponent<platform::Button>();
    if (e.type == Type::MechanicalRigVisibility) ui->mechanicalRigButton = button->GetComponent<platform::Button>();
    x += kButtonStep;
  }

  // Pages, opened over the dashboard.
  // The settings sheet; the Controls card holds the control buttons and the key list.
  ui->settings = VEXA_DemoSettingsSheet::Build(*hud, *ui);
  GameObject* settingsContent = VEXA_DemoSettingsSheet::Card(*ui->settings, "Controls");
  GameObject* settingsRow = ListRow(*settingsContent, "Control Buttons", 60);
  auto pageButton = [&](const char* name, const char* caption, float left) {
    GameObject* object = At(*settingsRow, name, left, 0, 260, 60);
    platform::Image* image = HudPaint(*object, kButton, true);
    Label(*object, "Label", caption, 22.0f, true);
    auto* button = object->AddComponent<platform::Button>();
    button->targetGraphic = image;
    return button;
  };
  ui->rebindInputsButton = pageButton("Rebind Inputs", "REBIND INPUTS", 0);
  ui->editControlsButton = pageButton("Edit Controls", "EDIT CONTROLS", 290);
  ui->resetControlsButton = pageButton("Reset Controls", "RESET CONTROLS", 580);
  auto* keyFilter = settingsContent->AddComponent<KeyListFilter>();
  KeyFilterField(*settingsContent, *keyFilter);
  KeyList(*settingsContent, *keyFilter);
  ui->customization = Page(*hud, "Customization", "Customization");
  ui->rebindInputs = Page(*hud, "Rebind Inputs", "Input Rebinding");

  // Spawn panels: hidden until the demo has a vehicle menu.
  ui->spawnVehicles = SpawnPanel(*hud, "Spawn Vehicles", 120);
  ui->spawnPrototypeVehicles = SpawnPanel(*hud, "Spawn Prototype Vehicles", 120);
  ui->spawnVehiclesPhoton = SpawnPanel(*hud, "Spawn Vehicles (Network)", 40);
  ui->spawnPrototypeVehiclesPhoton = SpawnPanel(*hud, "Spawn Prototype Vehicles (Network)", 40);
  ui->spawnButton = Rect(*hud, "Spawn", {1, 0.5f}, {1, 0.5f}, {-30, 40}, {320, 60});
  ui->spawnButton->AddComponent<platform::Button>()->targetGraphic = HudPaint(*ui->spawnButton, kButton, true);
  Label(*ui->spawnButton, "Label", "SPAWN", 24.0f, true);
  ui->spawnButtonPhoton = Rect(*hud, "Spawn (Network)", {1, 0.5f}, {1, 0.5f}, {-30, -40}, {320, 60});
  ui->LoadSpawnLists();

  // The message popup under the button row, and the credits line.
  auto* informer = hud->AddComponent<VEXA_UI_Informer>();
  GameObject* popup = Rect(*hud, "Informer", {0.5f, 1}, {0.5f, 1}, {0, -380}, {760, 56});
  HudPaint(*popup, kPanel);
  informer->cGroup = popup->AddComponent<platform::CanvasGroup>();
  informer->informerText = Label(*popup, "Text", "", 26.0f, false);
  informer->informerText->gameObject().AddComponent<platform::Animator>();
  popup->SetActive(false);
  GameObject* credits = Rect(*hud, "Credits", {0, 0}, {0, 0}, {12, 6}, {0, 28});
  auto* creditsText = credits->AddComponent<VEXA_UI_CreditsText>();
  creditsText->text = TextPlate(*credits, "", 18.0f, Color(0.85f, 0.85f, 0.85f, 1.0f));

  BuildDamagePanel(*hud, *uiCanvas.AddComponent<VEXA_SportyDamageUI>());
  if (enabledEarly) ui->SetEnabled(true);
  return ui;
}

}  // namespace QuorvaneGames
