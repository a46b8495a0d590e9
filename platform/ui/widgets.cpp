/*
 * Keeps the pointer and selection flags of controls, derives one display state from them and fades
 * the target graphic's tint toward that state's colour. The event handlers leave the tint alone;
 * Update picks the new state up, while enabling and disabling show it at once. Toggle, Dropdown
 * and Scrollbar share one pattern for their values: the notifying setter returns early when
 * nothing changes, and otherwise stores the value before raising the event. The WithoutNotify
 * setters store without that test and raise nothing.
 */
#include "vexa/platform/ui/widgets.h"

#include <algorithm>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/platform/ui/graphics.h"

namespace platform {

namespace {

bool IsLeft(const PointerEventData& eventData) { return eventData.button == PointerEventData::InputButton::Left; }

}  // namespace

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && CanvasGroup::InteractableOf(gameObject());
}

Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  // The order of these tests is the priority. A held control whose pointer has slid off is no
  // longer Pressed, and shows Selected if it has the selection.
  if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::FindAllBelow(const GameObject& root, std::vector<Selectable*>& out) {
  out.clear();
  root.GetComponentsInChildren(out, true);
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
  if (!IsLeft(eventData)) return;
  if (IsInteractable()) {
    // The event's own system is preferred to the current one; with neither, the press is still
    // recorded but nothing is selected.
    EventSystem* events = eventData.eventSystem != nullptr ? eventData.eventSystem : EventSystem::current();
    if (events != nullptr) events->SetSelectedGameObject(&gameObject());
  }
  // Recorded for a non-interactable control too. It shows Disabled meanwhile, and Pressed if it
  // becomes interactable while still held with the pointer inside.
  pointerDown_ = true;
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
  if (IsLeft(eventData)) pointerDown_ = false;
}

void Selectable::OnPointerEnter(PointerEventData&) { pointerInside_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { pointerInside_ = false; }
void Selectable::OnSelect(BaseEventData&) { hasSelection_ = true; }
void Selectable::OnDeselect(BaseEventData&) { hasSelection_ = false; }

void Selectable::OnEnable() { ShowTint(true); }

// Clears the flags so that a control enabled again does not start out pressed, highlighted or
// selected from before.
void Selectable::OnDisable() {
  pointerInside_ = false;
  pointerDown_ = false;
  hasSelection_ = false;
  ShowTint(true);
}

void Selectable::Update() { ShowTint(false); }

Color Selectable::StateColor(SelectionState state) const {
  switch (state) {
    case SelectionState::Highlighted: return colors.highlightedColor;
    case SelectionState::Pressed: return colors.pressedColor;
    case SelectionState::Selected: return colors.selectedColor;
    case SelectionState::Disabled: return colors.disabledColor;
    case SelectionState::Normal: break;
  }
  return colors.normalColor;
}

// Runs each Update with `instant` false, so a fade advances one step per call.
void Selectable::ShowTint(bool instant) {
  Graphic* graphic = targetGraphic.get();
  if (graphic == nullptr) return;
  if (transition != Transition::ColorTint) {
    // Only a tint this control gave is taken back.
    if (tintShown_) graphic->SetTint(Color::white());
    tintShown_ = false;
    return;
  }
  const Color target = StateColor(currentSelectionState()) * colors.colorMultiplier;
  // The first tint also appears at once. All three colours become equal and the fade counts as
  // finished, so following frames have nothing to blend.
  if (instant || !tintShown_ || colors.fadeDuration <= 0.0f) {
    tintFrom_ = tintTo_ = tintNow_ = target;
    fadeElapsed_ = colors.fadeDuration;
  } else {
    // A new target restarts the clock from the colour now on screen, so a change in the middle of
    // a fade makes no jump.
    if (target != tintTo_) {
      tintFrom_ = tintNow_;
      tintTo_ = target;
      fadeElapsed_ = 0.0f;
    }
    // The cap keeps the unclamped blend from overshooting. With a duration of 0.1, a first frame
    // of 0.016 seconds goes 16 percent of the way. Zero durations took the branch above, so the
    // division holds.
    fadeElapsed_ = std::min(colors.fadeDuration, fadeElapsed_ + Time::unscaledDeltaTime());
    tintNow_ = Color::LerpUnclamped(tintFrom_, tintTo_, fadeElapsed_ / colors.fadeDuration);
  }
  tintShown_ = true;
  // The graphic is written only when its tint differs, so a control at rest leaves it untouched.
  if (graphic->tint() != tintNow_) graphic->SetTint(tintNow_);
}

void Button::OnPointerClick(PointerEventData& eventData) {
  if (IsLeft(eventData) && IsInteractable()) onClick.Invoke();
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  // The checkmark is updated before the event, so listeners find state and display in agreement.
  ShowState();
  onValueChanged.Invoke(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowState();
}

void Toggle::ShowState() {
  if (Graphic* check = graphic.get(); check != nullptr && check->enabled() != isOn_) check->SetEnabled(isOn_);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
  if (IsLeft(eventData) && IsInteractable()) SetIsOn(!isOn_);
}

// Returns the first entry of the kind. If `triggers` holds several of one kind, new listeners join
// the first, while Run invokes them all in order.
EventTrigger::Entry& EventTrigger::EntryFor(EventTriggerType kind) {
  for (Entry& e : triggers)
    if (e.eventID == kind) return e;
  Entry& e = triggers.emplace_back();
  e.eventID = kind;
  return e;
}

void EventTrigger::Run(EventTriggerType kind, PointerEventData& eventData) const {
  for (const Entry& e : triggers)
    if (e.eventID == kind) e.callback.Invoke(eventData);
}

int Dropdown::Clamp(int index) const {
  // Without options the upper bound would be -1, below the lower one, which std::clamp does not
  // allow.
  if (options.empty()) return 0;
  return std::clamp(index, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValue(int index) {
  const int clamped = Clamp(index);
  // Compared after clamping: with three options and the last chosen, index 7 becomes 2 and raises
  // nothing.
  if (clamped == value_) return;
  value_ = clamped;
  RefreshShownValue();
  onValueChanged.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int index) {
  value_ = Clamp(index);
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  Text* caption = captionText.get();
  if (caption == nullptr) return;
  // The emptiness test comes first because the index is 0 even when there is no option to read.
  caption->text = options.empty() ? std::string() : options[static_cast<std::size_t>(value_)].text;
}

void Scrollbar::SetValue(float v) {
  const float clamped = Mathf::Clamp01(v);
  // Pushing past an end raises the event once: at 1, a further 1.4 clamps to 1 and stops here.
  if (clamped == value_) return;
  value_ = clamped;
  onValueChanged.Invoke(value_);
}

void Scrollbar::SetValueWithoutNotify(float v) { value_ = Mathf::Clamp01(v); }

}  // namespace platform
