/*
 * Lets a player replace a binding of an input action and keeps the text of each enabled row in
 * step with its binding. StartInteractiveRebind picks the binding, PerformInteractiveRebind
 * creates the operation and holds it in rebindOperation_, and FinishRebind releases it whether it
 * completed or was cancelled. Enabled rows share one list and one subscription to the input
 * system's action changes: the first row to enable subscribes, the last to disable unsubscribes.
 * The shared handler walks that list to refresh the rows a change affects.
 */
#include "vexa/ui/VEXA_UI_RebindInput.h"

#include <algorithm>
#include <utility>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/guid.h"
#include "vexa/platform/input/input_action_asset.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/input/rebinding.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

namespace {

// The enabled rows, in the order they were enabled.
std::vector<VEXA_UI_RebindInput*> g_rebindRows;
// The input system the rows' change handler is subscribed to.
platform::InputSystem* g_rebindRowsSystem = nullptr;

const bool g_rebindInputResets = platform::StaticResets::Register(&VEXA_UI_RebindInput::ResetStatics);

// Whether `action` belongs to what the notice names: the action itself, its map or its asset.
bool RebindNoticeCovers(const platform::InputActionChangeInfo& info, const platform::InputAction& action) {
  // The narrowest object named decides: a notice with an action set covers that action alone, even
  // if its map is set too. A notice that names only a map covers all the actions in it.
  if (info.action != nullptr) return info.action == &action;
  const platform::InputActionMap* map = action.actionMap();
  if (info.map != nullptr) return info.map == map;
  if (info.asset != nullptr) return map != nullptr && map->asset() == info.asset;
  return false;
}

}  // namespace

// Looks the action up by name on every call, so nothing is cached that could go stale. A missing
// asset or an empty name gives null, which callers have to check.
platform::InputAction* VEXA_InputActionReference::action() const {
  const platform::InputActionAsset* owner = asset.get();
  return owner != nullptr && !actionName.empty() ? owner->FindAction(actionName) : nullptr;
}

// A running rebind is not carried over: its operation is held by a unique_ptr and belongs to one
// row.
VEXA_UI_RebindInput::VEXA_UI_RebindInput(const VEXA_UI_RebindInput& other)
    : VEXA_UIComponent(other),
      actionReference(other.actionReference),
      bindingId(other.bindingId),
      displayStringOptions(other.displayStringOptions),
      actionLabel(other.actionLabel),
      bindingText(other.bindingText),
      rebindOverlay(other.rebindOverlay),
      rebindPrompt(other.rebindPrompt) {}

// Defined here, where rebinding.h is included, so the unique_ptr deletes a complete type.
VEXA_UI_RebindInput::~VEXA_UI_RebindInput() = default;

// The list and the system pointer are dropped together, because OnEnable takes an empty list as
// the sign to look the system up and subscribe again.
void VEXA_UI_RebindInput::ResetStatics() {
  (void)g_rebindInputResets;
  g_rebindRows.clear();
  g_rebindRowsSystem = nullptr;
}

const std::vector<VEXA_UI_RebindInput*>& VEXA_UI_RebindInput::EnabledRows() { return g_rebindRows; }

// Both texts depend on the action: the label shows its name, and the binding ID is looked up among
// its bindings.
void VEXA_UI_RebindInput::SetActionReference(VEXA_InputActionReference reference) {
  actionReference = std::move(reference);
  UpdateActionLabel();
  UpdateBindingDisplay();
}

void VEXA_UI_RebindInput::SetBindingId(std::string id) {
  bindingId = std::move(id);
  UpdateBindingDisplay();
}

void VEXA_UI_RebindInput::SetDisplayStringOptions(platform::InputBindingDisplayOptions options) {
  displayStringOptions = options;
  UpdateBindingDisplay();
}

void VEXA_UI_RebindInput::SetActionLabel(platform::Ref<platform::Text> label) {
  actionLabel = label;
  UpdateActionLabel();
}

void VEXA_UI_RebindInput::SetBindingText(platform::Ref<platform::Text> text) {
  bindingText = text;
  UpdateBindingDisplay();
}

// Callers must go by the return value: after a failed lookup `action` can be set while the index
// is -1. A missing action or an empty ID fails silently; an ID that matches no binding is logged.
bool VEXA_UI_RebindInput::ResolveActionAndBinding(platform::InputAction*& action, int& bindingIndex) {
  action = actionReference.action();
  bindingIndex = -1;
  if (action == nullptr || bindingId.empty()) return false;
  // An ID that is not a GUID names no binding either.
  if (const std::optional<platform::Guid> id = platform::Guid::Parse(bindingId)) bindingIndex = action->GetBindingIndex(*id);
  if (bindingIndex < 0) {
    platform::Debug::LogError("Cannot find binding with ID '" + bindingId + "' on '" + action->ToString() + "'", this);
    return false;
  }
  return true;
}

// Unlike ResolveActionAndBinding, this logs nothing. When a lookup fails the strings stay empty,
// the text is cleared, and listeners are still told.
void VEXA_UI_RebindInput::UpdateBindingDisplay() {
  std::string display, deviceLayout, controlPath;
  if (const platform::InputAction* action = actionReference.action(); action != nullptr && !bindingId.empty())
    if (const std::optional<platform::Guid> id = platform::Guid::Parse(bindingId))
      if (const int index = action->GetBindingIndex(*id); index >= 0)
        display = action->GetBindingDisplayString(index, displayStringOptions, deviceLayout, controlPath);
  if (platform::Text* text = bindingText.get()) text->text = display;
  updateBindingUIEvent.Invoke(this, display, deviceLayout, controlPath);
}

void VEXA_UI_RebindInput::UpdateActionLabel() {
  platform::Text* label = actionLabel.get();
  if (label == nullptr) return;
  const platform::InputAction* action = actionReference.action();
  label->text = action != nullptr ? action->name() : std::string();
}

void VEXA_UI_RebindInput::StartInteractiveRebind() {
  platform::InputAction* action = nullptr;
  int index = -1;
  if (!ResolveActionAndBinding(action, index)) return;
  const std::vector<platform::InputBinding>& bindings = action->bindings();
  // The parts of a composite follow it directly in the list: for a composite at index 2 with parts
  // at 3 and 4, the walk starts at 3.
  if (!bindings[static_cast<std::size_t>(index)].isComposite) {
    PerformInteractiveRebind(*action, index, false);
    return;
  }
  // A composite: its parts one after another, from the first.
  const int first = index + 1;
  if (first >= static_cast<int>(bindings.size()) || !bindings[static_cast<std::size_t>(first)].isPartOfComposite) return;
  PerformInteractiveRebind(*action, first, true);
}

// Both branches end in FinishRebind. An operation is present but not started while the
// startRebindEvent listeners run, and then it is finished directly.
void VEXA_UI_RebindInput::EndRunningRebind() {
  platform::InputActionRebindingOperation* running = rebindOperation_.get();
  if (running == nullptr) return;
  if (running->started())
    running->Cancel();  // its cancel callback finishes it
  else
    FinishRebind(running);
}

void VEXA_UI_RebindInput::PerformInteractiveRebind(platform::InputAction& action, int bindingIndex,
                                                   bool allCompositeParts) {
  // Has to come before the enabled state is read: ending the earlier rebind enables an action it
  // had disabled. Read first, the state would be false and the action would stay disabled after
  // this rebind.
  EndRunningRebind();

  rebindActionWasEnabled_ = action.enabled();
  action.Disable();

  rebindOperation_ = action.PerformInteractiveRebinding(bindingIndex);
  platform::InputActionRebindingOperation* operation = rebindOperation_.get();
  // Tells this rebind from one a listener starts during startRebindEvent. The pointer check alone
  // would also pass for the newer operation.
  const std::uint64_t serial = ++rebindSerial_;
  // The callbacks hold a reference instead of `this`, so they can find out that the row has gone.
  const platform::Ref<VEXA_UI_RebindInput> self(this);
  operation->OnCancel([self](platform::InputActionRebindingOperation& done) {
    if (VEXA_UI_RebindInput* row = self.get()) row->FinishRebind(&done);
  });
  operation->OnComplete([self, actionPtr = &action, bindingIndex, allCompositeParts](
                            platform::InputActionRebindingOperation& done) {
    // Finishing destroys the operation and this callback with it: keep what
    // the next step needs on the stack first.
    const platform::Ref<VEXA_UI_RebindInput> rowRef = self;
    platform::InputAction* const target = actionPtr;
    const int next = bindingIndex + 1;
    const bool walk = allCompositeParts;
    VEXA_UI_RebindInput* row = rowRef.get();
    if (row == nullptr) return;
    row->FinishRebind(&done);
    // Looked up again because the listeners called by FinishRebind may have destroyed the row. The
    // walk also stops if they disabled it or began another rebind.
    row = rowRef.get();
    if (!walk || row == nullptr || !row->isActiveAndEnabled() || row->rebindOperation_ != nullptr) return;
    const std::vector<platform::InputBinding>& bindings = target->bindings();
    // With parts at 3 and 4 in a list of five, completing 4 gives next = 5, which equals the size,
    // so the walk ends. A binding that is not a part ends it too.
    if (next < static_cast<int>(bindings.size()) && bindings[static_cast<std::size_t>(next)].isPartOfComposite)
      row->PerformInteractiveRebind(*target, next, true);
  });

  const platform::InputBinding& binding = action.bindings()[static_cast<std::size_t>(bindingIndex)];
  const std::string prefix = binding.isPartOfComposite ? "Binding '" + binding.name + "'. " : std::string();

  if (platform::GameObject* overlay = rebindOverlay.get()) overlay->SetActive(true);
  if (platform::Text* prompt = rebindPrompt.get()) {
    const std::string& type = operation->expectedControlType();
    prompt->text = type.empty() ? prefix + "Waiting for input..." : prefix + "Waiting for " + type + " input...";
  }
  // Nothing else tells the player the row waits: its own text does.
  if (!rebindOverlay.get() && !rebindPrompt.get() && startRebindEvent.Count() == 0)
    if (platform::Text* text = bindingText.get()) text->text = "<Waiting...>";

  startRebindEvent.Invoke(this, operation);
  // A listener may have disabled the row or started another rebind on it.
  if (self.get() == nullptr || !isActiveAndEnabled() || rebindOperation_ == nullptr || rebindSerial_ != serial) return;
  // Started last, so the overlay and prompt are up and listeners have had the operation before it
  // waits for input.
  operation->Start();
}

void VEXA_UI_RebindInput::FinishRebind(platform::InputActionRebindingOperation* operation) {
  // Only the operation the row currently holds can be finished, so a repeated or late call does
  // nothing.
  if (operation == nullptr || operation != rebindOperation_.get()) return;
  // Owned here, so it is disposed of however the steps below end.
  const std::unique_ptr<platform::InputActionRebindingOperation> finished = std::move(rebindOperation_);
  // An action that was disabled before the rebind stays disabled.
  if (platform::InputAction* action = finished->action(); action != nullptr && rebindActionWasEnabled_) action->Enable();
  if (platform::GameObject* overlay = rebindOverlay.get()) overlay->SetActive(false);
  // rebindOperation_ is already empty here, so a listener may start a new rebind. The pointer
  // passed stays valid only until this method returns.
  stopRebindEvent.Invoke(this, operation);
  UpdateBindingDisplay();
}

void VEXA_UI_RebindInput::ResetToDefault() {
  platform::InputAction* action = nullptr;
  int index = -1;
  if (!ResolveActionAndBinding(action, index)) return;
  const std::vector<platform::InputBinding>& bindings = action->bindings();
  // For a composite, the overrides are removed from its parts, the same entries the interactive
  // walk rebinds.
  if (bindings[static_cast<std::size_t>(index)].isComposite) {
    for (int part = index + 1;
         part < static_cast<int>(bindings.size()) && bindings[static_cast<std::size_t>(part)].isPartOfComposite; ++part)
      action->RemoveBindingOverride(part);
  } else {
    action->RemoveBindingOverride(index);
  }
  UpdateBindingDisplay();
}

void VEXA_UI_RebindInput::OnEnable() {
  if (g_rebindRows.empty()) {
    // The current system is used if there is one; otherwise Current() is called only when a
    // runtime exists. With neither, the row is still listed but nothing is subscribed.
    g_rebindRowsSystem = platform::InputSystem::CurrentOrNull();
    if (g_rebindRowsSystem == nullptr && platform::Runtime::CurrentOrNull() != nullptr)
      g_rebindRowsSystem = &platform::InputSystem::Current();
    if (g_rebindRowsSystem != nullptr) g_rebindRowsSystem->onActionChange.Subscribe(&VEXA_UI_RebindInput::OnActionChange);
  }
  g_rebindRows.push_back(this);
}

void VEXA_UI_RebindInput::OnDisable() {
  // Done first, so a row disabled while waiting hides its overlay and gives the action back its
  // enabled state.
  EndRunningRebind();
  const auto found = std::find(g_rebindRows.begin(), g_rebindRows.end(), this);
  if (found != g_rebindRows.end()) g_rebindRows.erase(found);
  if (g_rebindRows.empty()) {
    // The stored pointer is compared before use, so a system that is no longer the current one is
    // not touched.
    if (g_rebindRowsSystem != nullptr && g_rebindRowsSystem == platform::InputSystem::CurrentOrNull())
      g_rebindRowsSystem->onActionChange.Unsubscribe(&VEXA_UI_RebindInput::OnActionChange);
    g_rebindRowsSystem = nullptr;
  }
}

void VEXA_UI_RebindInput::OnActionChange(const platform::InputActionChangeInfo& info) {
  if (info.change != platform::InputActionChange::BoundControlsChanged) return;
  // A refresh may enable or disable rows (its listeners run): walk a copy, and
  // skip the rows that went away meanwhile.
  const std::vector<VEXA_UI_RebindInput*> rows = g_rebindRows;
  for (VEXA_UI_RebindInput* row : rows) {
    // Compares addresses only, so a row destroyed during the walk is skipped without being read.
    if (std::find(g_rebindRows.begin(), g_rebindRows.end(), row) == g_rebindRows.end()) continue;
    const platform::InputAction* action = row->actionReference.action();
    if (action != nullptr && RebindNoticeCovers(info, *action)) row->UpdateBindingDisplay();
  }
}

// Rows are reset independently: an empty reference, or a row whose binding cannot be found, does
// not stop the rest.
void VEXA_UI_RebindInputReset::OnClick() {
  for (const platform::Ref<VEXA_UI_RebindInput>& row : rebindInputs)
    if (VEXA_UI_RebindInput* present = row.get()) present->ResetToDefault();
}

}  // namespace QuorvaneGames
