#pragma once
// InputAction: a named input (throttle, gear up, camera orbit) bound to device
// controls through a list of bindings. While enabled, the input system feeds
// it the changes of its bound controls at the start of every frame, where it
// updates its value and phase and raises its callbacks on the main thread.
//
// Kinds:
//   Value        the value of its most actuated binding ("conflict
//                resolution"); started and performed when it leaves zero,
//                performed on every change, canceled when it returns to zero.
//                Checks its controls' state when enabled.
//   Button       started when actuated, performed when the actuation reaches
//                the press point (0.5), canceled when it falls below the
//                release point (0.375) or back to zero.
//   PassThrough  performed on every change of any bound control, with that
//                control's value; no conflict resolution.
//
// Bindings: a binding names a control path (see control_path.h) or is a
// composite followed by its parts:
//   "1DAxis"   parts "negative" and "positive"; value positive - negative;
//              parameter whichSideWins: 0 neither (both pressed give 0),
//              1 positive, 2 negative ("1DAxis(whichSideWins=1)")
//   "2DVector" parts "up", "down", "left", "right"; parameter mode:
//              0 digital normalised (default), 1 digital, 2 analog
// Processors, applied to a binding's value in order ("scale(factor=2);invert"):
// invert, invertVector2(invertX=true,invertY=true), scale(factor=1),
// scaleVector2(x=1,y=1), clamp(min=0,max=1). Unknown processors and
// interactions are logged and ignored.
//
// Every binding can be overridden (path, interactions, processors); an
// override path of "" disables the binding. Overrides are what rebinding and
// the JSON override import change; the authored bindings never change.
//
// An exception thrown by a callback is logged and ends that one raise; the
// action and the input system go on. A callback may disable, rebind or
// destroy any action, its own included.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/app/guid.h"
#include "vexa/platform/input/input_control.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/event.h"

namespace platform {

class InputActionAsset;
class InputActionMap;
class InputActionMapList;
class InputActionRebindingOperation;
class InputSystem;
template <class T>
struct JsonCodec;

enum class InputActionType : std::uint8_t { Value, Button, PassThrough };
enum class InputActionPhase : std::uint8_t { Disabled, Waiting, Started, Performed, Canceled };

std::string_view ActionTypeName(InputActionType type);  // "Value", "Button", "PassThrough"
std::optional<InputActionType> ParseActionType(std::string_view name);

// Whether every parameter of a processor text that reads as a number
// ("scale(factor=2)") is one a processor takes: a finite float in float
// range. A processor ignores NaN, an infinity or a number out of range
// ("scale(factor=NaN)") and uses its default, so a text holding one does not
// mean what it says.
bool ProcessorNumbersFinite(std::string_view processors);

struct InputBinding {
  Guid id;                    // stable across runs: overrides are stored by it
  std::string name;           // a composite's name ("WASD") or a part's name ("up")
  std::string path;           // a control path, or a composite's kind with parameters
  std::string interactions;
  std::string processors;
  std::string groups;         // control schemes the binding belongs to, ";"-separated (informational)
  std::optional<std::string> overridePath;
  std::optional<std::string> overrideInteractions;
  std::optional<std::string> overrideProcessors;
  bool isComposite = false;
  bool isPartOfComposite = false;

  const std::string& effectivePath() const { return overridePath ? *overridePath : path; }
  const std::string& effectiveInteractions() const { return overrideInteractions ? *overrideInteractions : interactions; }
  const std::string& effectiveProcessors() const { return overrideProcessors ? *overrideProcessors : processors; }
  bool hasOverrides() const { return overridePath || overrideInteractions || overrideProcessors; }
};

enum class InputBindingDisplayOptions : std::uint8_t {
  None = 0,
  DontOmitDevice = 1,          // "W [Keyboard]"
  IgnoreBindingOverrides = 2,  // show the authored path
};
constexpr InputBindingDisplayOptions operator|(InputBindingDisplayOptions a, InputBindingDisplayOptions b) {
  return static_cast<InputBindingDisplayOptions>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool HasOption(InputBindingDisplayOptions set, InputBindingDisplayOptions option) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(option)) != 0;
}

class InputAction {
 public:
  // What a callback receives: the action, the control whose change raised it
  // (nullptr for a cancel without one) and the phase at the raise.
  class CallbackContext {
   public:
    CallbackContext(InputAction& action, InputControl* control, InputActionPhase phase, double time)
        : action_(&action), control_(control), phase_(phase), time_(time) {}
    InputAction& action() const { return *action_; }
    InputControl* control() const { return control_; }
    InputActionPhase phase() const { return phase_; }
    bool started() const { return phase_ == InputActionPhase::Started; }
    bool performed() const { return phase_ == InputActionPhase::Performed; }
    bool canceled() const { return phase_ == InputActionPhase::Canceled; }
    double time() const { return time_; }  // unscaled seconds since the runtime started
    template <class T>
    T ReadValue() const {
      return action_->ReadValue<T>();
    }
    bool ReadValueAsButton() const { return action_->IsPressed(); }

   private:
    InputAction* action_;
    InputControl* control_;
    InputActionPhase phase_;
    double time_;
  };
  using Callback = Event<const CallbackContext&>;

  // Adds the parts of a composite binding made in code.
  class CompositeSyntax {
   public:
    CompositeSyntax& With(std::string part, std::string path, std::string processors = {});
    int bindingIndex() const { return index_; }

   private:
    friend class InputAction;
    CompositeSyntax(InputAction& action, int index) : action_(&action), index_(index) {}
    InputAction* action_;
    int index_;
  };

  InputAction();
  // An action made in code, with one binding when `binding` is not empty.
  explicit InputAction(std::string name, InputActionType type = InputActionType::Value, std::string binding = {},
                       std::string interactions = {}, std::string processors = {},
                       std::string expectedControlType = {});
  // Copies the authored part (name, id, kind, bindings and their overrides);
  // the copy is disabled and has no callbacks.
  InputAction(const InputAction& other);
  InputAction& operator=(const InputAction&) = delete;
  ~InputAction();

  const std::string& name() const { return name_; }
  const Guid& id() const { return id_; }
  void SetId(const Guid& id) { id_ = id; }
  InputActionType type() const { return type_; }
  // "Axis", "Button", "Vector2", ... or empty for any; bindings whose controls
  // do not fit are ignored (and logged) when the action resolves them.
  const std::string& expectedControlType() const { return expectedControlType_; }
  void SetExpectedControlType(std::string type) { expectedControlType_ = std::move(type); }
  InputActionMap* actionMap() const { return map_; }
  // "Map/Action", or the name alone for an action outside a map.
  std::string ToString() const;

  // Bindings.
  const std::vector<InputBinding>& bindings() const { return bindings_; }
  int AddBinding(std::string path, std::string interactions = {}, std::string processors = {},
                 std::string groups = {});
  CompositeSyntax AddCompositeBinding(std::string composite, std::string interactions = {},
                                      std::string processors = {});
  // Adds a binding as authored (loaders use it); a binding without an id gets a new one.
  void AddBindingRecord(InputBinding binding);
  int GetBindingIndex(const Guid& id) const;  // -1 when none
  // The binding through which a bound control reaches this action (while enabled), or -1.
  int GetBindingIndexForControl(const InputControl& control) const;

  // Overrides. An index out of range is logged and ignored.
  void ApplyBindingOverride(int bindingIndex, std::string path);
  // Sets whichever of the three override fields `values` has.
  void ApplyBindingOverride(int bindingIndex, const InputBinding& values);
  void RemoveBindingOverride(int bindingIndex);
  void RemoveAllBindingOverrides();

  // The text a player reads for a binding ("W", "A/D", "Cross"), with the
  // layout and control path it came from ("DualSenseGamepadHID",
  // "buttonSouth"; both empty for a composite and for a disabled binding).
  std::string GetBindingDisplayString(int bindingIndex, InputBindingDisplayOptions options,
                                      std::string& deviceLayoutName, std::string& controlPath) const;
  std::string GetBindingDisplayString(int bindingIndex,
                                      InputBindingDisplayOptions options = InputBindingDisplayOptions::None) const;

  // An interactive rebinding of one binding, set up with the defaults (see
  // rebinding.h); not started.
  std::unique_ptr<InputActionRebindingOperation> PerformInteractiveRebinding(int bindingIndex);

  // State.
  bool enabled() const { return phase_ != InputActionPhase::Disabled; }
  InputActionPhase phase() const { return phase_; }
  bool IsInProgress() const { return phase_ == InputActionPhase::Started || phase_ == InputActionPhase::Performed; }
  // Needs a runtime (the input system lives there); without one, logs and stays disabled.
  void Enable();
  // Cancels an action in progress (the canceled callback runs) and disables it.
  void Disable();
  // The controls the bindings resolved to (empty while disabled).
  const std::vector<InputControl*>& controls() const { return controls_; }
  // The control driving the value (for a composite, its most actuated part);
  // nullptr while no control is actuated.
  InputControl* activeControl() const { return active_; }

  // The value of the last sample: float, bool (pressed), Vector2 or Vector3.
  // Reading a kind the action does not give (a float from a Vector2 action)
  // logs a warning once and gives zero.
  template <class T>
  T ReadValue() const;
  float GetControlMagnitude() const { return magnitude_; }
  bool IsPressed() const { return pressed_; }
  bool WasPressedThisFrame() const;
  bool WasReleasedThisFrame() const;
  bool WasPerformedThisFrame() const;
  bool triggered() const { return WasPerformedThisFrame(); }

  Callback started;
  Callback performed;
  Callback canceled;

 private:
  friend class InputActionAsset;
  friend class InputActionMap;
  friend class InputActionRebindingOperation;
  friend class InputSystem;
  friend struct JsonCodec<InputActionMapList>;

  enum class Composite : std::uint8_t { None, Axis1D, Vector2D };
  enum class Part : std::uint8_t { None, Negative, Positive, Up, Down, Left, Right };
  struct Processor {
    enum class Kind : std::uint8_t { Invert, InvertVector2, Scale, ScaleVector2, Clamp } kind;
    float a = 1.0f, b = 1.0f;
    bool x = true, y = true;
  };
  // One plain binding or one composite with its parts.
  struct Entry {
    int binding = 0;
    Composite composite = Composite::None;
    int parameter = 0;  // whichSideWins or mode
    int firstControl = 0, endControl = 0;
    int firstProcessor = 0, endProcessor = 0;
    InputValueType valueType = InputValueType::Float;
  };
  struct Bound {
    InputControl* control;
    int entry;                         // index into entries_
    Part part;                         // for a composite part
    int binding;                       // the binding (a part's own for composite parts)
    int firstProcessor, endProcessor;  // a part's own processors
  };
  struct Evaluation {
    Vector3 value;
    float magnitude = 0.0f;
    InputControl* control = nullptr;
    InputValueType valueType = InputValueType::Float;
  };

  // Binds the effective paths to the controls of the input system's devices.
  void Resolve();
  // Resolves again (devices or bindings changed) and settles an action in
  // progress against its new controls; false when a callback destroyed it.
  bool Refresh();
  void ResolveBinding(int index, std::vector<InputDevice*> const& devices);
  void ParseProcessors(const std::string& text, Entry& entry);
  Evaluation EvaluateEntry(const Entry& entry) const;
  void ApplyProcessors(int first, int end, Vector3& value) const;
  // Updates value and phase after a change of `trigger` (nullptr: a check of
  // the current state), raising the callbacks; false when a callback destroyed
  // the action (then nothing may touch it).
  bool Process(InputControl* trigger);
  // Go on; stop (a callback disabled or re-resolved the action); or the action is gone.
  enum class RaiseResult : std::uint8_t { Go, Stop, Destroyed };
  RaiseResult Raise(const Callback& callback, InputControl* control, InputActionPhase phase);
  void ResetState();
  // Re-resolves after an edit of the bindings; sends the bound-controls notice when `notify`.
  void BindingsChanged(bool notify = true);
  bool ValidIndex(int bindingIndex, const char* operation) const;
  bool Fits(InputValueType valueType) const;
  void WarnValueType(const char* asked) const;

  std::string name_;
  Guid id_;
  InputActionType type_ = InputActionType::Value;
  std::string expectedControlType_;
  std::vector<InputBinding> bindings_;
  InputActionMap* map_ = nullptr;

  // Run-time state (not copied).
  InputSystem* system_ = nullptr;
  InputActionPhase phase_ = InputActionPhase::Disabled;
  std::vector<Bound> bound_;
  std::vector<InputControl*> controls_;
  std::vector<Entry> entries_;
  std::vector<Processor> processors_;
  std::uint64_t resolveSerial_ = 0;
  Vector3 value_;
  InputValueType valueType_ = InputValueType::Float;
  float magnitude_ = 0.0f;
  InputControl* active_ = nullptr;
  bool pressed_ = false;
  bool needsInitialCheck_ = false;
  std::uint64_t pressedSample_ = 0;
  std::uint64_t releasedSample_ = 0;
  std::uint64_t performedSample_ = 0;
  mutable bool warnedValueType_ = false;
};

template <>
float InputAction::ReadValue<float>() const;
template <>
bool InputAction::ReadValue<bool>() const;
template <>
Vector2 InputAction::ReadValue<Vector2>() const;
template <>
Vector3 InputAction::ReadValue<Vector3>() const;

}  // namespace platform
