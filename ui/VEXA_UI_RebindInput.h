#pragma once
// VEXA_UI_RebindInput: one row of the input-rebinding page. It names an
// input action and one of its bindings, shows the binding as readable text,
// lets the player press a new control for it (each part in turn for a
// composite such as "A/D") and resets it to its default. It changes only the
// binding overrides of the action's asset; keeping them between runs is the
// rebinding store's job.
//
// A rebind disables the action while it waits (Escape cancels) and enables
// it again afterwards only if it was enabled before. While rows are enabled
// they listen to the input system's action-change notice: a change of bound
// controls of an action, of a map or of an asset refreshes the binding text
// of every enabled row on it. A binding ID that names no binding of the
// action (or is not a GUID) is logged and leaves everything as it was; its
// text reads empty.
//
// VEXA_UI_RebindInputReset resets a list of rows at once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/input/input_action.h"
#include "vexa/platform/input/rebinding.h"
#include "vexa/platform/scene/event.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/ui/graphics.h"

namespace platform {
class GameObject;
class InputActionAsset;
struct InputActionChangeInfo;
}  // namespace platform

namespace QuorvaneGames {

// One action of an action asset, by the action's "Map/Action" name.
struct VEXA_InputActionReference {
  platform::Ref<platform::InputActionAsset> asset;
  std::string actionName;

  // nullptr when the asset is gone or has no such action.
  platform::InputAction* action() const;
};

class VEXA_UI_RebindInput : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_RebindInput, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_RebindInput", 0)

 public:
  using RebindEvent = platform::Event<VEXA_UI_RebindInput*, platform::InputActionRebindingOperation*>;

  VEXA_UI_RebindInput() = default;
  // Copies the authored fields; the copy has no rebind running and no listeners.
  VEXA_UI_RebindInput(const VEXA_UI_RebindInput& other);
  ~VEXA_UI_RebindInput() override;

  // Authored fields. Writing them directly refreshes nothing; the setters
  // below refresh the texts.
  VEXA_InputActionReference actionReference;
  std::string bindingId;  // the binding's GUID in text form; empty: rebind and reset do nothing
  platform::InputBindingDisplayOptions displayStringOptions = platform::InputBindingDisplayOptions::None;
  platform::Ref<platform::Text> actionLabel;  // optional: the action's name
  // The label showing the binding; its object's sibling "ActionBindingIcon"
  // carries the image the gamepad icons show in its place.
  platform::Ref<platform::Text> bindingText;
  platform::Ref<platform::GameObject> rebindOverlay;  // optional: shown while a rebind waits
  platform::Ref<platform::Text> rebindPrompt;         // optional: the prompt while waiting

  // Raised when the row refreshes: (row, binding display text, device layout
  // name, control path).
  platform::Event<VEXA_UI_RebindInput*, const std::string&, const std::string&, const std::string&>
      updateBindingUIEvent;
  // Raised when a rebind is about to start (listeners may adjust the
  // operation) and when it ended, completed or cancelled.
  RebindEvent startRebindEvent;
  RebindEvent stopRebindEvent;

  void SetActionReference(VEXA_InputActionReference reference);
  void SetBindingId(std::string id);
  void SetDisplayStringOptions(platform::InputBindingDisplayOptions options);
  void SetActionLabel(platform::Ref<platform::Text> label);
  void SetBindingText(platform::Ref<platform::Text> text);
  // The running rebind, or nullptr.
  platform::InputActionRebindingOperation* ongoingRebind() const { return rebindOperation_.get(); }

  // The row's button: waits for the player to press a new control.
  void StartInteractiveRebind();
  // Removes the binding's override (of every part of a composite).
  void ResetToDefault();
  // Refreshes the binding text and raises updateBindingUIEvent.
  void UpdateBindingDisplay();
  void UpdateActionLabel();

  // The enabled rows (empty while none is).
  static const std::vector<VEXA_UI_RebindInput*>& EnabledRows();
  static void ResetStatics();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // The action and the index of the binding; false (logged for an ID that
  // names no binding) when there is none.
  bool ResolveActionAndBinding(platform::InputAction*& action, int& bindingIndex);
  void PerformInteractiveRebind(platform::InputAction& action, int bindingIndex, bool allCompositeParts);
  void FinishRebind(platform::InputActionRebindingOperation* operation);
  // Ends a running rebind: cancelled when started, else finished at once.
  void EndRunningRebind();
  static void OnActionChange(const platform::InputActionChangeInfo& info);

  std::unique_ptr<platform::InputActionRebindingOperation> rebindOperation_;
  std::uint64_t rebindSerial_ = 0;  // counts the operations made, to tell a newer one from the current
  bool rebindActionWasEnabled_ = false;
};

class VEXA_UI_RebindInputReset : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_RebindInputReset, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_RebindInputReset", 0)

 public:
  VEXA_UI_RebindInputReset() = default;
  VEXA_UI_RebindInputReset(const VEXA_UI_RebindInputReset&) = default;

  std::vector<platform::Ref<VEXA_UI_RebindInput>> rebindInputs;

  // The reset button: every present row back to its default.
  void OnClick();
};

}  // namespace QuorvaneGames
