/*
 * Gives the controls below a canvas eased scale and label feedback. The canvas component scans for
 * controls, attaches a handler to each one it targets, and keeps two lists: the handlers it polls
 * and those still easing. Pointer, selection and interactable changes set flags on a handler,
 * whose Evaluate picks the goal and registers it with the owner when it is not there yet. The
 * owner's Update then ticks it until it settles and drops it from the active list. A handler's
 * registered flag has to agree with its place in that list, so both change together.
 */
#include "vexa/ui/VEXA_UI_ButtonTransition.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "vexa/drivers/mobile/VEXA_UIController.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/widgets.h"
#include "vexa/ui/VEXA_UI_ButtonTextHighlighter.h"

namespace QuorvaneGames {

namespace {

// Equal within a relative millionth, or the smallest positive float.
bool Near(float a, float b) {
  // The margin grows with the larger value: scales of 1.02 and 1.0200005 count as equal, because
  // 5e-7 is below 1.02e-6.
  return std::fabs(a - b) <= std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), FLT_MIN);
}

bool ColorNear(const platform::Color& a, const platform::Color& b, float threshold) {
  return std::fabs(a.r - b.r) <= threshold && std::fabs(a.g - b.g) <= threshold &&
         std::fabs(a.b - b.b) <= threshold && std::fabs(a.a - b.a) <= threshold;
}

bool IsButtonOrToggle(const platform::Selectable* s) {
  return dynamic_cast<const platform::Button*>(s) != nullptr || dynamic_cast<const platform::Toggle*>(s) != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The canvas component

void VEXA_UI_ButtonTransition::Awake() {
  selectableBuffer_->reserve(kSelectableCapacity);
  allHandlers_->reserve(kHandlerCapacity);
  activeHandlers_->reserve(kActiveCapacity);
  Refresh();
}

// The exclusions come before the include switches, so includeButtons cannot bring back a button
// that has its own highlighter. Whatever is neither a button nor a toggle falls under
// includeOtherSelectables.
bool VEXA_UI_ButtonTransition::IsTargeted(const platform::Selectable* selectable) const {
  if (selectable == nullptr) return false;
  if (selectable->transition == platform::Selectable::Transition::None) return false;
  const platform::GameObject& object = selectable->gameObject();
  if (object.GetComponent<VEXA_UIController>() != nullptr) return false;
  if (object.GetComponent<VEXA_UI_ButtonTextHighlighter>() != nullptr) return false;
  if (dynamic_cast<const platform::Button*>(selectable) != nullptr) return includeButtons;
  if (dynamic_cast<const platform::Toggle*>(selectable) != nullptr) return includeToggles;
  return includeOtherSelectables;
}

void VEXA_UI_ButtonTransition::Refresh() {
  platform::Selectable::FindAllBelow(gameObject(), *selectableBuffer_);
  // The buffer is copied out per entry: adding a handler may wake code that scans again.
  for (std::size_t i = 0; i < selectableBuffer_->size(); ++i) {
    platform::Selectable* selectable = (*selectableBuffer_)[i];
    if (selectable == nullptr || !IsTargeted(selectable)) continue;
    platform::GameObject& object = selectable->gameObject();
    // Repeated scans rely on this check to leave a control with the handler it already has,
    // whoever owns it.
    if (object.GetComponent<VEXA_UI_ButtonTransitionHandler>() != nullptr) continue;
    auto* handler = object.AddComponent<VEXA_UI_ButtonTransitionHandler>();
    handler->SetHiddenInInspector(true);
    // A new handler has no owner and is not initialized, so its Awake and OnEnable return early if
    // they run before this call, which does the binding.
    handler->Initialize(this, selectable);
    allHandlers_->emplace_back(handler);
  }
  // Counted from this scan, so a manual Refresh also puts off the next timed one.
  nextRescanTime_ = platform::Time::unscaledTime() + rescanInterval;
}

void VEXA_UI_ButtonTransition::Adopt(VEXA_UI_ButtonTransitionHandler* handler) {
  if (handler == nullptr) return;
  for (const auto& h : *allHandlers_)
    if (h.get() == handler) return;
  allHandlers_->emplace_back(handler);
}

void VEXA_UI_ButtonTransition::Register(VEXA_UI_ButtonTransitionHandler* handler) {
  if (handler == nullptr) return;
  for (const auto& h : *activeHandlers_)
    if (h.get() == handler) return;
  activeHandlers_->emplace_back(handler);
}

void VEXA_UI_ButtonTransition::Unregister(VEXA_UI_ButtonTransitionHandler* handler) {
  auto& list = *activeHandlers_;
  // Walks backwards so that an erase does not shift entries still to be visited.
  for (std::size_t i = list.size(); i-- > 0;)
    if (list[i].get() == handler) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

void VEXA_UI_ButtonTransition::ResampleLabelColors() {
  for (const auto& h : *allHandlers_)
    if (VEXA_UI_ButtonTransitionHandler* handler = h.get()) handler->ResampleLabelColors();
}

void VEXA_UI_ButtonTransition::Update() {
  auto& all = *allHandlers_;
  // Interactable changes are polled before the ticks, so a control that has just been switched off
  // registers here and starts easing in the same frame. Handlers that were destroyed leave the
  // list on the way.
  for (std::size_t i = all.size(); i-- > 0;) {
    VEXA_UI_ButtonTransitionHandler* handler = all[i].get();
    if (handler == nullptr) {
      all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    handler->WatchInteractable();
  }
  const float dt = platform::Time::unscaledDeltaTime();
  auto& active = *activeHandlers_;
  for (std::size_t i = active.size(); i-- > 0;) {
    if (i >= active.size()) continue;  // a tick shortened the list
    VEXA_UI_ButtonTransitionHandler* handler = active[i].get();
    if (handler == nullptr) {
      active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // The slot is compared again after the tick, because the list may have changed meanwhile and
    // the index could point at another handler.
    if (!handler->Tick(dt) && i < active.size() && active[i].get() == handler)
      active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Runs after both walks, since a scan appends to the lists they go through.
  if (autoRescan && platform::Time::unscaledTime() >= nextRescanTime_) Refresh();
}

void VEXA_UI_ButtonTransition::OnDisable() {
  // Moved out first: settling a handler unregisters it from this list.
  auto& active = *activeHandlers_;
  for (std::size_t i = active.size(); i-- > 0;) {
    if (i >= active.size()) continue;
    // No Update will ease these handlers while the component is off, so they return to rest at
    // once. ForceSettle also clears their registered flag; if it stayed set after the list is
    // emptied, Evaluate would not register them again.
    if (VEXA_UI_ButtonTransitionHandler* handler = active[i].get()) handler->ForceSettle();
  }
  active.clear();
}

// ---------------------------------------------------------------------------
// The per-control handler

VEXA_UI_ButtonTransitionHandler::VEXA_UI_ButtonTransitionHandler(const VEXA_UI_ButtonTransitionHandler& other)
    : platform::Behaviour(other), owner(other.owner), baseScale(other.baseScale) {}

void VEXA_UI_ButtonTransitionHandler::Awake() {
  // A handler copied with its control (a cloned template) binds to the copy's
  // control and tells the owner about itself.
  if (initialized_ || owner.get() == nullptr) return;
  if (auto* own = GetComponent<platform::Selectable>()) {
    VEXA_UI_ButtonTransition* o = owner.get();
    Initialize(o, own);
    o->Adopt(this);
  }
}

// A missing control counts as interactable.
bool VEXA_UI_ButtonTransitionHandler::ControlInteractable() const {
  const platform::Selectable* s = selectable.get();
  return s == nullptr || s->IsInteractable();
}

void VEXA_UI_ButtonTransitionHandler::ApplyScale(float m) {
  if (!initialized_) return;  // nothing to scale from yet
  // Values close to 1 become exactly 1, which writes the resting scale itself. The product starts
  // from baseScale and not from the present scale, so repeated frames do not accumulate error.
  if (Near(m, 1.0f)) m = 1.0f;
  transform().SetLocalScale(baseScale * m);
}

// Expects the control at rest: its present scale and label colours become the base that later
// states are computed from. Evaluate comes last because it compares against the labels collected
// just before.
void VEXA_UI_ButtonTransitionHandler::Initialize(VEXA_UI_ButtonTransition* newOwner, platform::Selectable* control) {
  owner = newOwner;
  selectable = control;
  baseScale = transform().localScale();
  currentMultiplier = 1.0f;
  targetMultiplier = 1.0f;
  lastInteractable = control != nullptr && control->IsInteractable();
  initialized_ = true;
  CollectLabels();
  Evaluate();
}

// A text belongs to the nearest selectable at or above it, so a nested control's label is left to
// that control. A text that serves as the control's target graphic is not tinted here either.
bool VEXA_UI_ButtonTransitionHandler::IsOwnLabel(const platform::Graphic* graphic) const {
  if (graphic == nullptr || dynamic_cast<const platform::Text*>(graphic) == nullptr) return false;
  const platform::Selectable* control = selectable.get();
  if (control != nullptr && control->targetGraphic.get() == graphic) return false;
  return graphic->gameObject().GetComponentInParent<platform::Selectable>(true) == control;
}

void VEXA_UI_ButtonTransitionHandler::CollectLabels() {
  // The three vectors run in parallel by index, so they are cleared and filled together.
  labels.clear();
  labelBaseColors.clear();
  labelCurrentColors.clear();
  std::vector<platform::Text*> texts;
  GetComponentsInChildren(texts, true);
  for (platform::Text* text : texts) {
    if (!IsOwnLabel(text)) continue;
    labels.emplace_back(text);
    labelBaseColors.push_back(text->color);
    labelCurrentColors.push_back(text->color);
  }
}

void VEXA_UI_ButtonTransitionHandler::ResampleLabelColors() {
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (const platform::Text* label = labels[i].get()) {
      // Base and current both take the present colour, so call this with the label at rest; a
      // hover tint on it at that moment would become part of the base.
      labelBaseColors[i] = label->color;
      labelCurrentColors[i] = label->color;
    }
}

// Turns the state flags into a goal, so callers change the flags first. Pressing wins over hover
// and selection: with the default scales, a hovered control held down goes to 0.97, not 1.02. A
// handler already registered needs no more than the new goal, as its next tick reads it.
void VEXA_UI_ButtonTransitionHandler::Evaluate() {
  const VEXA_UI_ButtonTransition* o = owner.get();
  if (o == nullptr) {
    targetMultiplier = 1.0f;
    return;
  }
  targetMultiplier = 1.0f;
  const platform::Selectable* control = selectable.get();
  if (control != nullptr && control->IsInteractable()) {
    if (pressing) targetMultiplier = o->pressScale;
    else if (hovering || selected) targetMultiplier = o->hoverScale;
  }
  if (!registered && !IsSettled()) {
    registered = true;
    owner->Register(this);
  }
}

// A control that is not interactable is decided first, so leftover flags cannot tint it; by
// default a label alpha of 1 becomes 0.45. The hover and press tints leave alpha alone.
platform::Color VEXA_UI_ButtonTransitionHandler::ResolveLabelColor(platform::Color base) const {
  const VEXA_UI_ButtonTransition* o = owner.get();
  if (o == nullptr || !o->tintLabels) return base;
  const platform::Selectable* control = selectable.get();
  if (control != nullptr && !control->IsInteractable()) {
    if (o->dimLabelsWhenDisabled) base.a *= o->disabledLabelAlpha;
    return base;
  }
  if (!pressing && !hovering && !selected) return base;
  if (o->labelTintMode == VEXA_UI_ButtonTransition::LabelTintMode::BlendToColor) {
    const platform::Color accent = pressing ? o->pressLabelColor : o->hoverLabelColor;
    const float blend = platform::Mathf::Clamp01(pressing ? o->pressLabelBlend : o->hoverLabelBlend);
    // Moves each channel part of the way to the accent: a base red of 0.2 with accent 1 and blend
    // 0.5 gives 0.6.
    return {base.r + (accent.r - base.r) * blend, base.g + (accent.g - base.g) * blend,
            base.b + (accent.b - base.b) * blend, base.a};
  }
  const float factor = pressing ? o->pressLabelBrightness : o->hoverLabelBrightness;
  // With the default factors, a channel of 0.8 goes to 0.6 when pressed and to 1.04, cut to 1, on
  // hover. A white label therefore shows no change on hover in this mode.
  return {platform::Mathf::Clamp01(base.r * factor), platform::Mathf::Clamp01(base.g * factor),
          platform::Mathf::Clamp01(base.b * factor), base.a};
}

bool VEXA_UI_ButtonTransitionHandler::Tick(float deltaTime) {
  const VEXA_UI_ButtonTransition* o = owner.get();
  if (o == nullptr || !isActiveAndEnabled()) {
    // Returning false makes the owner drop the handler, so the flag is cleared with it and a later
    // Evaluate can register it again.
    registered = false;
    return false;
  }
  // Exponential easing that does not depend on the frame rate. The default duration of 0.08 s
  // gives tau 0.028 s, so a 0.016 s frame covers about 0.44 of the gap and the full 0.08 s about
  // 94 percent. The lower bound keeps the division below valid for a duration of 0.
  const float tau = std::max(o->duration * 0.35f, 0.0001f);
  const float k = platform::Mathf::Clamp01(1.0f - std::exp(-deltaTime / tau));
  currentMultiplier += (targetMultiplier - currentMultiplier) * k;
  // Easing by shares only approaches the goal, so the last bit is snapped; otherwise the handler
  // would linger in the active list.
  if (std::fabs(currentMultiplier - targetMultiplier) <= 0.0005f) currentMultiplier = targetMultiplier;
  ApplyScale(currentMultiplier);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    platform::Text* label = labels[i].get();
    if (label == nullptr) continue;
    const platform::Color target = ResolveLabelColor(labelBaseColors[i]);
    platform::Color& current = labelCurrentColors[i];
    current = {current.r + (target.r - current.r) * k, current.g + (target.g - current.g) * k,
               current.b + (target.b - current.b) * k, current.a + (target.a - current.a) * k};
    if (ColorNear(current, target, kSnapThreshold)) current = target;
    label->color = current;
  }
  if (IsSettled()) {
    registered = false;
    return false;
  }
  return true;
}

// Compares the stored current colours, not those on the labels, so a colour written to a label
// from outside does not count as movement. Destroyed labels are skipped, or they could hold the
// handler active.
bool VEXA_UI_ButtonTransitionHandler::IsSettled() const {
  if (!Near(currentMultiplier, targetMultiplier)) return false;
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (labels[i].get() != nullptr && !ColorNear(labelCurrentColors[i], ResolveLabelColor(labelBaseColors[i]), kSnapThreshold))
      return false;
  return true;
}

// Jumps to the goal without easing. On enable this shows a control that was switched off while
// hidden with its labels already dimmed.
void VEXA_UI_ButtonTransitionHandler::SnapToCurrentState() {
  currentMultiplier = targetMultiplier;
  ApplyScale(currentMultiplier);
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (platform::Text* label = labels[i].get()) {
      labelCurrentColors[i] = ResolveLabelColor(labelBaseColors[i]);
      label->color = labelCurrentColors[i];
    }
}

// Restores the base look whatever the control's state, even the undimmed labels of one that is not
// interactable; OnEnable applies the dimming again. It does not touch the owner's list, so callers
// remove the handler there themselves.
void VEXA_UI_ButtonTransitionHandler::ForceSettle() {
  hovering = false;
  pressing = false;
  selected = false;
  currentMultiplier = 1.0f;
  targetMultiplier = 1.0f;
  registered = false;
  if (initialized_) transform().SetLocalScale(baseScale);
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (platform::Text* label = labels[i].get()) {
      labelCurrentColors[i] = labelBaseColors[i];
      label->color = labelBaseColors[i];
    }
}

void VEXA_UI_ButtonTransitionHandler::WatchInteractable() {
  const platform::Selectable* control = selectable.get();
  if (control == nullptr || !isActiveAndEnabled()) return;
  const bool now = control->IsInteractable();
  if (now == lastInteractable) return;
  lastInteractable = now;
  // Selection is kept, so a control that is still selected regains the hover look when it becomes
  // interactable again. Hover needs a new enter event.
  if (!now) {
    hovering = false;
    pressing = false;
  }
  Evaluate();
}

void VEXA_UI_ButtonTransitionHandler::OnEnable() {
  if (!initialized_) return;
  // Recorded before the snap, so the next poll does not report a change that the snap has already
  // shown.
  lastInteractable = ControlInteractable();
  SnapToCurrentState();
  Evaluate();
}

void VEXA_UI_ButtonTransitionHandler::OnDisable() {
  if (VEXA_UI_ButtonTransition* o = owner.get()) o->Unregister(this);
  ForceSettle();
}

void VEXA_UI_ButtonTransitionHandler::OnPointerEnter(platform::PointerEventData&) {
  hovering = true;
  Evaluate();
}

void VEXA_UI_ButtonTransitionHandler::OnPointerExit(platform::PointerEventData&) {
  hovering = false;
  // Leaving while the button is held ends the press look; coming back shows hover until the next
  // press.
  pressing = false;
  Evaluate();
}

void VEXA_UI_ButtonTransitionHandler::OnPointerDown(platform::PointerEventData& eventData) {
  if (eventData.button != platform::PointerEventData::InputButton::Left) return;
  pressing = true;
  Evaluate();
}

void VEXA_UI_ButtonTransitionHandler::OnPointerUp(platform::PointerEventData& eventData) {
  if (eventData.button != platform::PointerEventData::InputButton::Left) return;
  pressing = false;
  Evaluate();
}

void VEXA_UI_ButtonTransitionHandler::OnPointerClick(platform::PointerEventData& eventData) {
  if (eventData.button != platform::PointerEventData::InputButton::Left) return;
  const VEXA_UI_ButtonTransition* o = owner.get();
  // Selected counts like hover, so a clicked button that stayed selected would keep its highlight
  // after the pointer left.
  if (o == nullptr || !o->deselectOnPointerClick || !IsButtonOrToggle(selectable.get())) return;
  platform::EventSystem* events = eventData.eventSystem != nullptr ? eventData.eventSystem : platform::EventSystem::current();
  // The selection is cleared only while this object holds it, so one that the click handler moved
  // elsewhere survives.
  if (events != nullptr && events->currentSelectedGameObject() == &gameObject()) events->SetSelectedGameObject(nullptr);
}

void VEXA_UI_ButtonTransitionHandler::OnSelect(platform::BaseEventData&) {
  selected = true;
  Evaluate();
}

void VEXA_UI_ButtonTransitionHandler::OnDeselect(platform::BaseEventData&) {
  selected = false;
  Evaluate();
}

}  // namespace QuorvaneGames
