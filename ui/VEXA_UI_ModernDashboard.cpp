/*
 * Drives the dashboard: it chooses the gauge style, lays out the revolution scale, and each
 * LateUpdate copies the player vehicle's state into texts, fills, needles and lamps.
 * ApplyGaugeStyle settles which cluster is visible, while UpdateReadoutVisibility hides and
 * restores the readouts around menus; both work on hudCachedStates, so a style change made behind
 * a menu survives its closing. ResolveGaugeScale sets gaugeFullScale, which the needles and fills
 * divide by, and so runs before they are updated. Numeric texts are cached with the value they
 * show and rebuilt only when that value changes.
 */
#include "vexa/ui/VEXA_UI_ModernDashboard.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_FuelTank.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/mobile/VEXA_UI_MobileLayoutManager.h"
#include "vexa/effects/VEXA_BodyShellToggle.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/widgets.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPanel.h"
#include "vexa/ui/VEXA_UIFormat.h"
#include "vexa/ui/VEXA_UI_Internal.h"
#include "vexa/ui/VEXA_UI_PageFader.h"

namespace QuorvaneGames {

using ui_detail::SetActive;

namespace {

constexpr const char* kModernDashNoValueText = "\u2014";  // an em dash: no value to show

// Writes only on a difference, so a readout that holds still does not touch its label every frame.
void ModernDashSetText(platform::Text* label, const std::string& text) {
  if (label != nullptr && label->text != text) label->text = text;
}

void ModernDashSetFill(platform::Image* image, float amount) {
  if (image != nullptr) image->fillAmount = amount;
}

void ModernDashSetInteractable(platform::Button* button, bool interactable) {
  if (button != nullptr && button->interactable != interactable) button->interactable = interactable;
}

// The whole-number value of a readout, held inside the int range.
int ModernDashWhole(double value) {
  // Clamping happens in long long, before the cast, so 5,000,000,000 becomes INT_MAX instead of
  // wrapping. The lower bound is one above INT_MIN, so a readout never takes the value INT_MIN
  // itself.
  const long long rounded = ui_format::RoundHalfEven(value);
  return static_cast<int>(std::clamp<long long>(rounded, INT_MIN + 1LL, INT_MAX));
}

// A label's scale text: thousands of RPM with at most two decimals.
std::string ModernDashTickText(int index, float step) {
  // Index 3 with a step of 500 gives "1.5", and index 2 with a step of 1000 gives "2".
  return platform::Format(static_cast<double>(index) * static_cast<double>(step) / 1000.0, "0.##");
}

// The clone goes under the same parent as the first label, so anchored positions mean the same for
// both. It is named by its place in the pool. The result is null if cloning fails or the clone has
// no RectTransform.
platform::RectTransform* ModernDashCloneTick(platform::RectTransform& first, std::size_t index) {
  platform::GameObject* clone = platform::Instantiate(first.gameObject(), first.transform().parent());
  if (clone == nullptr) return nullptr;
  clone->SetName("Tick_" + std::to_string(index));
  return clone->GetComponent<platform::RectTransform>();
}

// The tolerance grows with the values: around 7000 it is about 0.007, so rounding noise in a limit
// does not count as a change. The tiny fixed term keeps the tolerance above zero when both values
// are zero, where the strict comparison would otherwise fail.
bool ModernDashNearlyEqual(float a, float b) {
  const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                   8.0f * std::numeric_limits<float>::denorm_min());
  return std::fabs(a - b) < tolerance;
}

}  // namespace

// ---- Page operations ----

void VEXA_UI_ModernDashboard::ClosePage(platform::GameObject* page) {
  // A page with a fader is handed to it and is not deactivated here, since that would cut the fade
  // short. A page without one is switched off at once.
  if (page == nullptr) return;
  if (auto* fader = page->GetComponent<VEXA_UI_PageFader>())
    fader->FadeOutAndDisable();
  else
    page->SetActive(false);
}

void VEXA_UI_ModernDashboard::OpenCustomization() {
  // Settings are closed first so that the two pages do not stay open together.
  CloseSettings();
  SetActive(customization.get(), true);
}

void VEXA_UI_ModernDashboard::CloseCustomization() { ClosePage(customization.get()); }

void VEXA_UI_ModernDashboard::CloseSettings() { ClosePage(settings.get()); }

void VEXA_UI_ModernDashboard::ToggleSettings() {
  platform::GameObject* page = settings.get();
  // Ignored while the mobile layout is being edited, so the options input cannot open or close the
  // page in the middle of an edit.
  if (page == nullptr || VEXA_UI_MobileLayoutManager::IsAnyEditing) return;
  if (page->activeSelf())
    CloseSettings();
  else
    page->SetActive(true);
}

void VEXA_UI_ModernDashboard::QuitGame() { platform::Application::Quit(); }

void VEXA_UI_ModernDashboard::RestartScene() {
  if (const platform::Scene* scene = platform::SceneManager::GetActiveScene())
    platform::SceneManager::LoadScene(scene->buildIndex());
}

void VEXA_UI_ModernDashboard::VEXA_InputManager_OnOptions() { ToggleSettings(); }

void VEXA_UI_ModernDashboard::OnEnable() {
  VEXA_UIManager::OnEnable();
  // The stored style is read before it is applied, so the saved choice replaces the one set on the
  // component. With nothing usable stored, the component's own style is applied.
  LoadStoredGaugeStyle();
  ApplyGaugeStyle();
}

void VEXA_UI_ModernDashboard::OnDisable() { VEXA_UIManager::OnDisable(); }

// ---- Gauge style ----

void VEXA_UI_ModernDashboard::LoadStoredGaugeStyle() {
  int stored = 0;
  if (!ui_detail::ReadStoredInt(gaugeStylePrefKey, stored, "Modern dashboard", "the dashboard's own gauge style"))
    return;
  // The stored number may lie outside the styles known here, so it is clamped before the cast: a
  // negative value gives style 0, a too large one the last style.
  gaugeStyle = static_cast<GaugeStyle>(std::clamp(stored, 0, kStyleCount - 1));
}

void VEXA_UI_ModernDashboard::SetGaugeStyle(int styleIndex) {
  gaugeStyle = static_cast<GaugeStyle>(std::clamp(styleIndex, 0, kStyleCount - 1));
  // Applying comes before storing because ApplyGaugeStyle may fall back to another style and write
  // it to gaugeStyle. What is stored is therefore the style actually chosen, not the index asked
  // for. If storing fails, the new style still stays on screen.
  ApplyGaugeStyle();
  const platform::StoreResult stored = platform::Prefs::SetInt(gaugeStylePrefKey, static_cast<int>(gaugeStyle));
  if (!stored.ok())
    platform::Debug::LogWarning("Modern dashboard: the gauge style could not be stored under '" +
                                std::string(gaugeStylePrefKey) + "': " + stored.message);
}

// Settles the style first, then positions the status panel, switches the clusters and updates the
// dropdown. The steps after the choice rely on gaugeStyle and `telemetry` being final.
void VEXA_UI_ModernDashboard::ApplyGaugeStyle() {
  int s = std::clamp(static_cast<int>(gaugeStyle), 0, kStyleCount - 1);
  bool telemetry = false;
  const platform::RectTransform* anchor = nullptr;
  if (s == static_cast<int>(GaugeStyle::Telemetry) && telemetryRoot) {
    gaugeStyle = GaugeStyle::Telemetry;
    telemetry = true;
    anchor = telemetryRoot->GetComponent<platform::RectTransform>();
  } else {
    // Telemetry without its root falls back to style 0 and goes through the same search as the
    // other styles.
    if (s == static_cast<int>(GaugeStyle::Telemetry)) s = 0;
    anchor = legacyUtilityPanel.get();
    const int count = static_cast<int>(gaugeStyleRoots.size());
    int chosen = s;
    // If the wanted style has no root, the first existing one among the first four is taken. With
    // s = 2 and only root 1 assigned, style 1 is chosen. If none exists, the wanted index is kept.
    if (count > 0 && !(s < count && gaugeStyleRoots[static_cast<std::size_t>(s)])) {
      for (int i = 0; i < std::min(count, 4); ++i)
        if (gaugeStyleRoots[static_cast<std::size_t>(i)]) {
          chosen = i;
          break;
        }
    }
    gaugeStyle = static_cast<GaugeStyle>(chosen);
  }

  // The status panel sits 12 canvas units below the anchor.
  if (platform::RectTransform* panel = vehicleStatusPanel.get(); panel != nullptr && anchor != nullptr) {
    // Anchors and pivot are copied before the position, because an anchored position is measured
    // relative to them. The drop uses the scaled height: an anchor 200 units high at scale 0.5
    // gives 100 + 12 = 112. The absolute value keeps a mirrored anchor from moving the panel
    // upwards.
    panel->SetAnchors(anchor->anchorMin(), anchor->anchorMax());
    panel->SetPivot(anchor->pivot());
    const float drop = anchor->rect().height() * std::fabs(anchor->localScale().y) + 12.0f;
    panel->SetAnchoredPosition(anchor->anchoredPosition() - platform::Vector2(0.0f, drop));
  }

  SetActive(legacyClusterRoot.get(), !telemetry);
  SetActive(telemetryRoot.get(), telemetry);

  // While the readouts are hidden for a menu the two clusters stay hidden;
  // their states to come back to follow the new style.
  if (hudHidden) {
    // The two calls above may just have shown a cluster behind an open menu. Each cluster listed
    // in hudRoots is therefore hidden again, and the state it should return to is recorded. The
    // smaller of the two sizes bounds the loop, as the lists can differ in length.
    const std::size_t count = std::min(hudRoots.size(), hudCachedStates.size());
    for (std::size_t i = 0; i < count; ++i) {
      platform::GameObject* root = hudRoots[i].get();
      if (root == nullptr) continue;
      if (root == legacyClusterRoot.get())
        hudCachedStates[i] = !telemetry;
      else if (root == telemetryRoot.get())
        hudCachedStates[i] = telemetry;
      else
        continue;
      SetActive(root, false);
    }
  }

  for (std::size_t i = 0; i < gaugeStyleRoots.size(); ++i)
    SetActive(gaugeStyleRoots[i].get(), static_cast<int>(i) == static_cast<int>(gaugeStyle));

  // Set without notification, so writing the index back cannot raise the change event and lead
  // into SetGaugeStyle again.
  if (platform::Dropdown* dropdown = gaugeStyleDropdown.get())
    dropdown->SetValueWithoutNotify(static_cast<int>(gaugeStyle));
}

// ---- Revolution scale ----

void VEXA_UI_ModernDashboard::ResolveGaugeScale(const VEXA_CarController* car) {
  // The vehicle's own limit is used only with autoMaxRPM on and a limit above 1; otherwise maxRPM
  // applies. The floor of 1 keeps the divisions below meaningful.
  float m = maxRPM;
  if (autoMaxRPM && car != nullptr && car->maxEngineRPM > 1.0f) m = car->maxEngineRPM;
  m = std::max(m, 1.0f);
  // Called every frame, but the labels are laid out again only when the limit differs from the one
  // last resolved.
  if (ModernDashNearlyEqual(m, resolvedFromMaxRPM)) return;
  resolvedFromMaxRPM = m;

  // The first step that needs no more than maxTickDivisions wins, so tickSteps has to run from
  // fine to coarse. With a maximum of 10 and steps of 500 and 1000, a limit of 7000 needs 14
  // divisions, then 7, and 1000 is taken. If no step fits, the last one is used with however many
  // divisions it needs.
  float step = tickSteps.back();
  double n = std::ceil(static_cast<double>(m) / static_cast<double>(step));
  for (const float candidate : tickSteps) {
    const double count = std::ceil(static_cast<double>(m) / static_cast<double>(candidate));
    if (count <= maxTickDivisions) {
      step = candidate;
      n = count;
      break;
    }
  }
  // Full scale is a whole number of steps, not the limit itself: 7200 RPM at a step of 1000 gives
  // 8 divisions and a full scale of 8000. This keeps the last label at the end of the arc. The
  // minimum number of divisions can stretch the scale further.
  const int divisions = static_cast<int>(std::max(n, static_cast<double>(minTickDivisions)));
  gaugeFullScale = std::max(step * static_cast<float>(divisions), 1.0f);

  platform::GameObject* radialRoot = !gaugeStyleRoots.empty() ? gaugeStyleRoots[0].get() : nullptr;
  platform::GameObject* analogRoot = gaugeStyleRoots.size() >= 2 ? gaugeStyleRoots[1].get() : nullptr;
  LayOutDialTicks({radialTickPool, radialTickRadius, radialTicks, radialRoot, needlePivot.get(), radialPoolCreated_},
                  divisions, step);
  LayOutDialTicks({analogTickPool, analogTickRadius, analogTicks, analogRoot, analogNeedlePivot.get(), analogPoolCreated_},
                  divisions, step);
  LayOutCompactTicks(divisions, step);
}

// Writes through `dial` to the dashboard's own pool, radius and created flag, so the labels
// gathered on the first layout are reused and the pool only grows.
void VEXA_UI_ModernDashboard::LayOutDialTicks(const TickLayout& dial, int divisions, float step) {
  if (divisions <= 0 || dial.pivot == nullptr) return;
  if (!dial.created) {
    // Set before the search, so gathering is tried once even if it finds nothing. A missing pivot
    // returns earlier and leaves the attempt open.
    dial.created = true;
    if (!dial.authored.empty()) {
      for (const auto& tick : dial.authored)
        if (tick) dial.pool.push_back(tick);
    } else if (dial.styleRoot != nullptr) {
      // Without assigned labels, children named Tick_0, Tick_1 and so on are collected. The first
      // missing number ends the search, so the names must run without gaps. The parent test
      // accepts only direct children of the style root.
      for (int i = 0; i < 64; ++i) {
        platform::Transform* child = dial.styleRoot->transform().Find("Tick_" + std::to_string(i));
        if (child == nullptr || &child->parent()->gameObject() != dial.styleRoot) break;
        auto* rect = child->gameObject().GetComponent<platform::RectTransform>();
        if (rect == nullptr) break;
        dial.pool.emplace_back(rect);
      }
    }
    if (dial.pool.empty() || !dial.pool[0]) return;
    // The radius is taken from the first label's designed position, before the loop below moves
    // any label, and is kept for later layouts.
    dial.radius = (dial.pool[0]->anchoredPosition() - dial.pivot->anchoredPosition()).magnitude();
  }
  if (dial.pool.empty() || dial.radius <= 0.0f || !dial.pool[0]) return;

  // N divisions need N + 1 labels, one at each end of the scale.
  while (dial.pool.size() < static_cast<std::size_t>(divisions) + 1) {
    platform::RectTransform* clone = ModernDashCloneTick(*dial.pool[0], dial.pool.size());
    if (clone == nullptr) return;
    dial.pool.emplace_back(clone);
  }
  const platform::Vector2 centre = dial.pivot->anchoredPosition();
  for (std::size_t i = 0; i < dial.pool.size(); ++i) {
    platform::RectTransform* label = dial.pool[i].get();
    if (label == nullptr) continue;
    const bool active = i <= static_cast<std::size_t>(divisions);
    SetActive(&label->gameObject(), active);
    if (!active) continue;
    // Label 0 sits at 210 degrees, the lower left, and the angle falls clockwise from there. With
    // an arcSweep of 240 and 8 divisions, label 4 lands at 90 degrees, the top, and label 8 at
    // -30, the lower right.
    const double angle = (210.0 - static_cast<double>(arcSweep) * static_cast<double>(i) / divisions) *
                         3.14159265358979323846 / 180.0;
    label->SetAnchoredPosition(centre + platform::Vector2(static_cast<float>(std::cos(angle)),
                                                          static_cast<float>(std::sin(angle))) * dial.radius);
    platform::Text* text = label->gameObject().GetComponent<platform::Text>();
    // The text may sit on the label itself or on a child; inactive children are searched too.
    if (text == nullptr) text = label->gameObject().GetComponentInChildren<platform::Text>(true);
    if (text != nullptr) text->text = ModernDashTickText(static_cast<int>(i), step);
  }
}

void VEXA_UI_ModernDashboard::LayOutCompactTicks(int divisions, float step) {
  if (telemetryTicks.empty() || !telemetryTicks[0] || divisions <= 0) return;
  // The pool is filled from the assigned labels once, skipping empty entries. The first label was
  // checked above, so the pool has at least one to clone from.
  if (telemetryTickPool.empty())
    for (const auto& tick : telemetryTicks)
      if (tick) telemetryTickPool.push_back(tick);
  while (telemetryTickPool.size() < static_cast<std::size_t>(divisions) + 1) {
    platform::RectTransform* first = telemetryTickPool[0].get();
    platform::RectTransform* clone = first != nullptr ? ModernDashCloneTick(*first, telemetryTickPool.size()) : nullptr;
    if (clone == nullptr) return;
    telemetryTickPool.emplace_back(clone);
  }
  for (std::size_t i = 0; i < telemetryTickPool.size(); ++i) {
    platform::RectTransform* label = telemetryTickPool[i].get();
    if (label == nullptr) continue;
    const bool active = i <= static_cast<std::size_t>(divisions);
    label->gameObject().SetActive(active);
    if (!active) continue;
    // Labels are placed by anchor, as a fraction of the parent's width, with no offset, so they
    // keep their spacing when the strip is resized. With 8 divisions, label 2 sits at 0.25.
    const platform::Vector2 at(static_cast<float>(i) / static_cast<float>(divisions), 0.5f);
    label->SetAnchors(at, at);
    label->SetAnchoredPosition({0.0f, 0.0f});
    if (platform::Text* text = label->gameObject().GetComponent<platform::Text>())
      text->text = ModernDashTickText(static_cast<int>(i), step);
  }
}

// ---- Per frame ----

platform::Color VEXA_UI_ModernDashboard::BlinkColor(float unscaledTime) const {
  // A triangle wave with a period of 2 in t: p runs from 0 to 2 and the weight rises from 0.4 at p
  // = 0 to 1 at p = 1, then falls back. At p = 1.5 it is 0.5 * 0.6 + 0.4 = 0.7. The weight never
  // drops below 0.4, so an engaged lamp stays apart from the idle colour. A speed of 0 or less
  // holds it at 0.4.
  const double t = static_cast<double>(unscaledTime) * static_cast<double>(std::max(indicatorBlinkSpeed, 0.0f));
  const double p = std::clamp(t - 2.0 * std::floor(t / 2.0), 0.0, 2.0);
  const float w = static_cast<float>(std::clamp((1.0 - std::fabs(p - 1.0)) * 0.6 + 0.4, 0.0, 1.0));
  return indicatorIdleColor + (indicatorActiveColor - indicatorIdleColor) * w;
}

void VEXA_UI_ModernDashboard::SetCompactLamp(const std::vector<platform::Ref<platform::Graphic>>& lamp, bool ready,
                                             bool engaged, float now) {
  const platform::Color color = ready && engaged ? BlinkColor(now) : ready ? kLampReadyColor : indicatorIdleColor;
  for (std::size_t i = 0; i < lamp.size(); ++i) {
    platform::Graphic* graphic = lamp[i].get();
    if (graphic == nullptr) continue;
    // The position in the list decides the role: graphic 0 is always shown, graphic 1 only while
    // the system is ready and engaged, and later ones whenever it is ready. All of them take the
    // same colour.
    const bool shown = i == 0 || (ready && (i != 1 || engaged));
    if (graphic->enabled() != shown) graphic->SetEnabled(shown);
    graphic->color = color;
  }
}

bool VEXA_UI_ModernDashboard::ReplayPanelShown() {
  if (!replayPanelSearched) {
    // Marked as searched even when no panel is found, so a dashboard without one does not walk its
    // children on every call.
    replayPanelSearched = true;
    replayPanel = gameObject().GetComponentInChildren<VEXA_UI_ReplayPanel>(true);
  }
  const VEXA_UI_ReplayPanel* panel = replayPanel.get();
  return panel != nullptr && panel->isActiveAndEnabled() && panel->IsShown();
}

void VEXA_UI_ModernDashboard::UpdateReadoutVisibility(VEXA_CarController* car) {
  // In these modes the readouts are neither hidden nor restored here; hudHidden keeps its value
  // and the decision is made once the mode has ended.
  if (hudRoots.empty() || VEXA_PhotoMode::IsActive || VEXA_ReplayDirector::IsActive() ||
      VEXA_UI_MobileLayoutManager::IsAnyEditing)
    return;
  const VEXA_SceneManager* scene = VEXASceneManager();
  const bool usable = car != nullptr && car->canControl && car->enabled() && car->gameObject().activeInHierarchy();
  const bool hide = IsMenuOpen() || (!usable && scene != nullptr && scene->disableUIWhenNoPlayerVehicle);
  // States are captured only on the change from shown to hidden. Capturing them every frame would
  // record the roots as already hidden, and nothing would come back when the menu closes.
  if (hide && !hudHidden) {
    if (hudCachedStates.size() != hudRoots.size()) hudCachedStates.assign(hudRoots.size(), false);
    for (std::size_t i = 0; i < hudRoots.size(); ++i)
      if (platform::GameObject* root = hudRoots[i].get()) {
        hudCachedStates[i] = root->activeSelf();
        SetActive(root, false);
      }
    hudHidden = true;
  } else if (!hide && hudHidden) {
    // A root without a recorded state is shown, which covers a hudRoots list that grew while the
    // readouts were hidden.
    for (std::size_t i = 0; i < hudRoots.size(); ++i)
      if (platform::GameObject* root = hudRoots[i].get())
        SetActive(root, i < hudCachedStates.size() ? static_cast<bool>(hudCachedStates[i]) : true);
    hudHidden = false;
  }
}

void VEXA_UI_ModernDashboard::UpdateVehicleActions(VEXA_CarController* car) {
  // The search through the vehicle's children runs only when the player vehicle changes; the
  // result, possibly none, is kept until then.
  if (car != actionVehicle.get()) {
    actionVehicle = platform::Ref<VEXA_CarController>(car);
    actionBodyShell = platform::Ref<VEXA_BodyShellToggle>(
        car != nullptr ? car->gameObject().GetComponentInChildren<VEXA_BodyShellToggle>(true) : nullptr);
  }
  VEXA_OtherAddons* addons = car != nullptr ? car->OtherAddonsManager().get() : nullptr;
  const VEXA_TrailerAttacher* attacher = addons != nullptr ? addons->TrailAttacher().get() : nullptr;
  // Detaching is offered only while a trailer is attached, and the rig button only while the body
  // shell toggle is active and enabled.
  ModernDashSetInteractable(trailerDetachButton.get(), attacher != nullptr && attacher->attachedTrailer);
  const VEXA_BodyShellToggle* shell = actionBodyShell.get();
  ModernDashSetInteractable(mechanicalRigButton.get(), shell != nullptr && shell->isActiveAndEnabled());
}

bool VEXA_UI_ModernDashboard::UpdateReplayBadge() {
  const bool replayActive = VEXA_ReplayDirector::IsActive();
  // During a replay the badge gives way to the replay panel whenever that is shown.
  // replayIndicatorOwned records that the badge was set here, so it is cleared once when the
  // replay ends and is then left to the recorder state in LateUpdate.
  if (replayActive && !VEXA_PhotoMode::IsActive) {
    SetActive(replayingIndicator.get(), !ReplayPanelShown());
    SetActive(recordingIndicator.get(), false);
    replayIndicatorOwned = true;
  } else if (!replayActive && replayIndicatorOwned) {
    replayIndicatorOwned = false;
    SetActive(replayingIndicator.get(), false);
  }
  return replayActive;
}

void VEXA_UI_ModernDashboard::UpdateVehicleStatus(VEXA_CarController* car) {
  const VEXA_Damage* damage = car != nullptr ? car->Damage().get() : nullptr;
  VEXA_OtherAddons* addons = car != nullptr ? car->OtherAddonsManager().get() : nullptr;
  const VEXA_FuelTank* tank = addons != nullptr ? addons->FuelTank().get() : nullptr;
  const bool hasDamage = damage != nullptr && damage->enabled();
  const bool hasFuel = tank != nullptr && tank->enabled();
  const float damageRatio = hasDamage ? std::clamp(damage->GetOverallDamageRatio(), 0.0f, 1.0f) : 0.0f;
  const float fuel = hasFuel ? std::clamp(tank->fuelTankFillAmount, 0.0f, 1.0f) : 0.0f;
  ModernDashSetFill(damageFill.get(), damageRatio);
  ModernDashSetFill(fuelFill.get(), fuel);
  // A missing or disabled module gets the key -1, which shows a dash, so it can be told apart from
  // a real 0%. A share of 0.456 gives 46 and "46%".
  const auto percentKey = [](bool present, float share) {
    return present ? ModernDashWhole(static_cast<double>(share) * 100.0) : -1;
  };
  // The string is rebuilt only when the whole percentage changes, not with each small change of
  // the ratio.
  const auto rebuild = [](int key, int& shown, std::string& text) {
    if (key == shown) return;
    shown = key;
    text = key == -1 ? std::string(kModernDashNoValueText) : std::to_string(key) + "%";
  };
  rebuild(percentKey(hasDamage, damageRatio), shownDamage, cachedDamageText);
  rebuild(percentKey(hasFuel, fuel), shownFuel, cachedFuelText);
  ModernDashSetText(damagePercentText.get(), cachedDamageText);
  ModernDashSetText(fuelPercentText.get(), cachedFuelText);
}

void VEXA_UI_ModernDashboard::UpdateGearText(const VEXA_CarController& car) {
  // The key is -2 for reverse, -1 for neutral and the zero-based gear otherwise, so gear 0 reads
  // "D1" and gear 2 reads "D3". A direction other than 1 counts as reverse whatever NGearNow says.
  int g = -2;
  if (car.direction == 1) {
    if (car.NGearNow) {
      if (shownGear != -1) {
        shownGear = -1;
        cachedGearText = "N";
      }
      return;
    }
    g = car.currentGear;
  }
  if (g == shownGear) return;
  shownGear = g;
  cachedGearText = std::string(1, g == -2 ? 'R' : g == -1 ? 'N' : 'D');
  if (g != -2 && g != -1) cachedGearText += std::to_string(g + 1);
}

void VEXA_UI_ModernDashboard::LateUpdate() {
  VEXA_SceneManager* scene = VEXASceneManager();
  VEXA_CarController* car = scene != nullptr ? scene->activePlayerVehicle.get() : nullptr;
  // The player vehicle is looked up anew each frame, so a change of vehicle needs no notification.
  // UpdateReadoutVisibility runs early because hudHidden is tested at the end of this method.
  carController = platform::Ref<VEXA_CarController>(car);
  RefreshMobileDependentButtons();
  UpdateReadoutVisibility(car);
  UpdateVehicleActions(car);
  const bool replayActive = UpdateReplayBadge();
  const float now = platform::Time::unscaledTime();

  // Without a vehicle the telemetry cluster shows dashes, an empty revolution bar and idle lamps.
  // The other cluster's speed, gear and needles are not touched and keep their last values.
  if (car == nullptr) {
    UpdateVehicleStatus(nullptr);
    ModernDashSetText(telemetrySpeedText.get(), kModernDashNoValueText);
    ModernDashSetText(telemetryGearText.get(), kModernDashNoValueText);
    ModernDashSetFill(telemetryRpmFill.get(), 0.0f);
    for (const auto* lamp : {&telemetryAbsIndicator, &telemetryEspIndicator, &telemetryTcsIndicator})
      SetCompactLamp(*lamp, false, false, now);
    return;
  }

  ResolveGaugeScale(car);
  // At 4000 RPM on a full scale of 8000, r is 0.5 and the needles stand halfway through arcSweep.
  // Engine speeds beyond the scale stop at its end.
  const float r = std::clamp(car->engineRPM / gaugeFullScale, 0.0f, 1.0f);
  ModernDashSetFill(telemetryRpmFill.get(), r);
  // The ring's fill is a share of the full circle and starts arcGapHalf degrees before the zero
  // mark. With a sweep of 240 and a half gap of 60, it runs from 60/360 at rest to 300/360 at full
  // scale.
  ModernDashSetFill(rpmFill.get(), (r * arcSweep + arcGapHalf) / 360.0f);
  const platform::Quaternion needle = platform::Quaternion::Euler(0.0f, 0.0f, needleStartZ - arcSweep * r);
  if (platform::RectTransform* pivot = needlePivot.get()) pivot->SetLocalRotation(needle);
  if (platform::RectTransform* pivot = analogNeedlePivot.get()) pivot->SetLocalRotation(needle);
  ModernDashSetFill(digitalRpmFill.get(), r);

  // A hidden digital readout is skipped, so no text is built for it; once shown, it catches up on
  // the next frame.
  if (platform::Text* digital = digitalRpmText.get(); digital != nullptr && digital->isActiveAndEnabled()) {
    const int n = ModernDashWhole(car->engineRPM);
    if (n != shownRpm) {
      shownRpm = n;
      cachedRpmText = std::to_string(n);
    }
    ModernDashSetText(digital, cachedRpmText);
  }

  const VEXA_Settings* runtime = VEXASettings();
  const bool mph = runtime != nullptr && runtime->useMPH;
  // absoluteSpeed is taken as km/h, so 100 shows as 62 with MPH selected. The unit is read each
  // frame, so a changed setting appears at once.
  const double speed = static_cast<double>(car->absoluteSpeed()) * (mph ? 0.621371 : 1.0);
  if (const int n = ModernDashWhole(speed); n != shownSpeed) {
    shownSpeed = n;
    cachedSpeedText = std::to_string(n);
  }
  // The labels are compared with the cached text even when the number has not changed. This
  // replaces the dash left from frames without a vehicle.
  ModernDashSetText(speedText.get(), cachedSpeedText);
  ModernDashSetText(telemetrySpeedText.get(), cachedSpeedText);
  const char* unit = mph ? "MPH" : "KM/H";
  ModernDashSetText(speedUnitText.get(), unit);
  ModernDashSetText(telemetrySpeedUnitText.get(), unit);

  UpdateGearText(*car);
  ModernDashSetText(gearText.get(), cachedGearText);
  ModernDashSetText(telemetryGearText.get(), cachedGearText);

  const VEXA_Stability* stability = car->Stability().get();
  // `on` includes the null test, so the `on && stability->...` arguments below never read through
  // a null pointer.
  const bool on = stability != nullptr && stability->enabled();
  SetCompactLamp(telemetryAbsIndicator, on && stability->ABS, stability != nullptr && stability->ABSEngaged, now);
  SetCompactLamp(telemetryEspIndicator, on && stability->ESP, stability != nullptr && stability->ESPIndicatorEngaged, now);
  SetCompactLamp(telemetryTcsIndicator, on && stability->TCS, stability != nullptr && stability->TCSEngaged, now);
  // These lamps have no ready state: they blink while the system is engaged and are idle
  // otherwise. They share one blink colour and so pulse in step.
  if (stability != nullptr) {
    const platform::Color blink = BlinkColor(now);
    const auto blinkLamp = [&](const std::vector<platform::Ref<platform::Graphic>>& lamp, bool engaged) {
      for (const auto& graphic : lamp)
        if (graphic) graphic->color = engaged ? blink : indicatorIdleColor;
    };
    blinkLamp(absIndicator, stability->ABSEngaged);
    blinkLamp(espIndicator, stability->ESPIndicatorEngaged);
    blinkLamp(tcsIndicator, stability->TCSEngaged);
  }

  if (const VEXA_Lights* lamps = car->Lights().get()) {
    const auto icon = [&](platform::Image* image, bool lit) {
      if (image != nullptr) image->color = lit ? iconOnColor : iconOffColor;
    };
    icon(leftIndicatorImage.get(), lamps->indicatorsLeft);
    icon(rightIndicatorImage.get(), lamps->indicatorsRight);
    icon(headlightImage.get(), lamps->lowBeamHeadlights);
  }

  UpdateVehicleStatus(car);
  VEXA_OtherAddons* addons = car->OtherAddonsManager().get();
  const VEXA_Nos* nos = addons != nullptr ? addons->Nos().get() : nullptr;
  ModernDashSetFill(nosFill.get(), nos != nullptr ? nos->amount : 0.0f);

  // UpdateReplayBadge has already set the badges during a replay, and the recorder state below
  // would overwrite them. Returning while the readouts are hidden also keeps the buttons and
  // badges from being switched on again behind a menu.
  if (replayActive || VEXA_PhotoMode::IsActive || VEXA_UI_MobileLayoutManager::IsAnyEditing || hudHidden) return;

  const VEXA_Recorder* recorder = addons != nullptr ? addons->Recorder().get() : nullptr;
  SetActive(recordingIndicator.get(), recorder != nullptr && recorder->mode == VEXA_Recorder::RecorderMode::Record);
  SetActive(replayingIndicator.get(), recorder != nullptr && recorder->mode == VEXA_Recorder::RecorderMode::Play);

  const VEXA_Gearbox* gearbox = car->Gearbox().get();
  // The shift buttons belong to the manual gearbox and the selector to Automatic_DNRP. With
  // another transmission type, or no gearbox, all three are hidden.
  const bool manual = gearbox != nullptr && gearbox->transmissionType == VEXA_Gearbox::TransmissionType::Manual;
  SetActive(gearUpButton.get(), manual);
  SetActive(gearDownButton.get(), manual);
  SetActive(dnrpSelector.get(),
            gearbox != nullptr && gearbox->transmissionType == VEXA_Gearbox::TransmissionType::Automatic_DNRP);
}

}  // namespace QuorvaneGames
