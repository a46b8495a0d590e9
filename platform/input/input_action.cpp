/*
 * Turns the bindings of an action into values and callbacks. Enabling registers the action with
 * the input system and resolves the binding paths into flat lists: entries (a plain control or a
 * whole composite), the bound controls they read, and processors, which entries and parts refer to
 * by index range. Process evaluates the entries, picks the one that drives the action, updates the
 * press state and raises started, performed or canceled. Callbacks may disable, re-resolve or
 * destroy the action, so code that follows a raise has to check its result before touching
 * members.
 */
#include "vexa/platform/input/input_action.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/input/control_path.h"
#include "vexa/platform/input/input_action_asset.h"
#include "vexa/platform/input/input_names.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/math/mathf.h"

namespace platform {

namespace {

using input_detail::EqualsIgnoreCase;

// With the press point of 0.5 used in Process this gives a release point of 0.375, so a value that
// trembles around 0.5 does not press and release repeatedly.
constexpr float kReleaseFactor = 0.75f;  // the release point of a button, as a share of its press point

// One "name(key=value,...)" item of a processor, interaction or composite text.
struct NamedItem {
  // The name and the parameters are views into the text given to ParseItems, so an item must not
  // outlive that text.
  std::string_view name;
  std::vector<std::pair<std::string_view, std::string_view>> parameters;

  std::string_view Parameter(std::string_view key) const {
    for (const auto& [k, v] : parameters)
      if (EqualsIgnoreCase(k, key)) return v;
    return {};
  }
  // The fallback covers a missing parameter, text that is not wholly a number ("1.5x" stops before
  // its end), a number out of range, and infinity or NaN.
  float Float(std::string_view key, float fallback) const {
    const std::string_view text = Parameter(key);
    if (text.empty()) return fallback;
    float value = fallback;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value) ? value : fallback;
  }
  // A missing parameter arrives as empty text, which equals none of the four spellings and so
  // gives the fallback.
  bool Bool(std::string_view key, bool fallback) const {
    const std::string_view text = Parameter(key);
    if (EqualsIgnoreCase(text, "true") || text == "1") return true;
    if (EqualsIgnoreCase(text, "false") || text == "0") return false;
    return fallback;
  }
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Splits "a(x=1,y=2);b" into its items; text that does not parse gives what
// came before it.
std::vector<NamedItem> ParseItems(std::string_view text) {
  std::vector<NamedItem> items;
  while (!text.empty()) {
    const std::size_t semicolon = text.find(';');
    std::string_view item = Trim(text.substr(0, semicolon));
    // The rest is cut off before the item is examined, so the continue below still moves the loop
    // forward.
    text = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
    if (item.empty()) continue;
    NamedItem parsed;
    const std::size_t open = item.find('(');
    parsed.name = Trim(item.substr(0, open));
    if (open != std::string_view::npos) {
      // An item without its closing bracket ends the parse: "invert;scale(factor=2" gives invert
      // alone.
      if (item.back() != ')') break;
      // Drops the name and both brackets. "scale(factor=2)" has 15 characters and its bracket at
      // 5, so 15 - 5 - 2 leaves the 8 of "factor=2".
      std::string_view params = item.substr(open + 1, item.size() - open - 2);
      while (!params.empty()) {
        const std::size_t comma = params.find(',');
        const std::string_view pair = params.substr(0, comma);
        params = comma == std::string_view::npos ? std::string_view() : params.substr(comma + 1);
        const std::size_t eq = pair.find('=');
        // A parameter without "=" is dropped, and those after it are still read.
        if (eq == std::string_view::npos) continue;
        parsed.parameters.emplace_back(Trim(pair.substr(0, eq)), Trim(pair.substr(eq + 1)));
      }
    }
    items.push_back(std::move(parsed));
  }
  return items;
}

}  // namespace

// Fails on a parameter that is written as a number but has no finite float value, such as
// "scale(factor=1e99)". Text that is not a number, such as "true", passes.
bool ProcessorNumbersFinite(std::string_view processors) {
  for (const NamedItem& item : ParseItems(processors))
    for (const auto& [key, text] : item.parameters) {
      float value = 0.0f;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      // Tested before the error code, because an out-of-range number is still consumed to its end,
      // while "true" is not.
      if (text.empty() || end != text.data() + text.size()) continue;  // not a number at all
      if (error != std::errc() || !std::isfinite(value)) return false;
    }
  return true;
}

namespace {

// The value type an expected control type asks for; nothing for "" (any).
std::optional<InputValueType> ExpectedValueType(std::string_view expected) {
  if (expected.empty()) return std::nullopt;
  if (EqualsIgnoreCase(expected, "Vector2") || EqualsIgnoreCase(expected, "Stick") ||
      EqualsIgnoreCase(expected, "Dpad"))
    return InputValueType::Vector2;
  if (EqualsIgnoreCase(expected, "Vector3")) return InputValueType::Vector3;
  // Other names, known or not, count as asking for a single float.
  return InputValueType::Float;
}

// The sign is dropped, so entries of different types can be compared: an axis at -0.8 has length
// 0.8, a stick at (0.6, 0.8) has length 1.
float Length(const Vector3& v, InputValueType type) {
  switch (type) {
    case InputValueType::Float: return std::fabs(v.x);
    case InputValueType::Vector2: return std::sqrt(v.x * v.x + v.y * v.y);
    case InputValueType::Vector3: return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  }
  return 0.0f;
}

// Widens each type to a Vector3 with the unused axes at zero, so that processors and comparisons
// need just one form.
Vector3 ControlValue(const InputControl& c) {
  switch (c.valueType()) {
    case InputValueType::Float: return {c.ReadValue(), 0.0f, 0.0f};
    case InputValueType::Vector2: {
      const Vector2 v = c.ReadVector2();
      return {v.x, v.y, 0.0f};
    }
    case InputValueType::Vector3: return c.ReadVector3();
  }
  return {};
}

}  // namespace

std::string_view ActionTypeName(InputActionType type) {
  switch (type) {
    case InputActionType::Value: return "Value";
    case InputActionType::Button: return "Button";
    case InputActionType::PassThrough: return "PassThrough";
  }
  return "Value";
}

// Compares against ActionTypeName, so both directions share one set of spellings. An unknown name
// gives nothing and not a default.
std::optional<InputActionType> ParseActionType(std::string_view name) {
  for (InputActionType t : {InputActionType::Value, InputActionType::Button, InputActionType::PassThrough})
    if (EqualsIgnoreCase(ActionTypeName(t), name)) return t;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Construction and bindings

InputAction::InputAction() : id_(Guid::NewGuid()) {}

// An empty binding text adds no binding, so an action can be built first and bound later.
InputAction::InputAction(std::string name, InputActionType type, std::string binding, std::string interactions,
                         std::string processors, std::string expectedControlType)
    : name_(std::move(name)), id_(Guid::NewGuid()), type_(type), expectedControlType_(std::move(expectedControlType)) {
  if (!binding.empty()) AddBinding(std::move(binding), std::move(interactions), std::move(processors));
}

// Copies the definition only: system, map, phase, value and callbacks are not taken over. The
// action's id and its bindings' ids are kept, so GetBindingIndex gives the same answer on the
// copy.
InputAction::InputAction(const InputAction& other)
    : name_(other.name_),
      id_(other.id_),
      type_(other.type_),
      expectedControlType_(other.expectedControlType_),
      bindings_(other.bindings_) {}

InputAction::~InputAction() {
  // No callbacks from a destructor: the receivers may be going too.
  if (system_ != nullptr) system_->Forget(*this);
}

std::string InputAction::ToString() const { return map_ != nullptr ? map_->name() + "/" + name_ : name_; }

int InputAction::AddBinding(std::string path, std::string interactions, std::string processors, std::string groups) {
  InputBinding b;
  b.id = Guid::NewGuid();
  b.path = std::move(path);
  b.interactions = std::move(interactions);
  b.processors = std::move(processors);
  b.groups = std::move(groups);
  bindings_.push_back(std::move(b));
  BindingsChanged();
  return static_cast<int>(bindings_.size()) - 1;
}

// Adds the header of a composite; its parts must follow it directly in the list, which is how
// ResolveBinding finds them. The bindings are not resolved here, as each With call does that after
// adding its part.
InputAction::CompositeSyntax InputAction::AddCompositeBinding(std::string composite, std::string interactions,
                                                              std::string processors) {
  InputBinding b;
  b.id = Guid::NewGuid();
  // "2DVector(mode=2)" gets the name "2DVector". This has to come before the next line, which
  // moves the text away.
  b.name = composite.substr(0, composite.find('('));
  b.path = std::move(composite);
  b.interactions = std::move(interactions);
  b.processors = std::move(processors);
  b.isComposite = true;
  bindings_.push_back(std::move(b));
  return CompositeSyntax(*this, static_cast<int>(bindings_.size()) - 1);
}

InputAction::CompositeSyntax& InputAction::CompositeSyntax::With(std::string part, std::string path,
                                                                 std::string processors) {
  auto& list = action_->bindings_;
  // Skips the parts already there, so a new part stays inside its own composite even when other
  // bindings were added after it. A header at 0 with parts at 1 and 2 gives position 3.
  std::size_t at = static_cast<std::size_t>(index_) + 1;
  while (at < list.size() && list[at].isPartOfComposite) ++at;
  InputBinding b;
  b.id = Guid::NewGuid();
  b.name = std::move(part);
  b.path = std::move(path);
  b.processors = std::move(processors);
  b.isPartOfComposite = true;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(b));
  action_->BindingsChanged();
  return *this;
}

void InputAction::AddBindingRecord(InputBinding binding) {
  // An id that the record brings along is kept, so the binding can still be found by it.
  if (binding.id.isEmpty()) binding.id = Guid::NewGuid();
  bindings_.push_back(std::move(binding));
  BindingsChanged();
}

int InputAction::GetBindingIndex(const Guid& id) const {
  for (std::size_t i = 0; i < bindings_.size(); ++i)
    if (bindings_[i].id == id) return static_cast<int>(i);
  return -1;
}

// Searches the resolved controls, so a disabled action gives -1. For a control of a composite the
// result is the index of the part and not of the header.
int InputAction::GetBindingIndexForControl(const InputControl& control) const {
  for (const Bound& b : bound_)
    if (b.control == &control) return b.binding;
  return -1;
}

bool InputAction::ValidIndex(int bindingIndex, const char* operation) const {
  if (bindingIndex >= 0 && static_cast<std::size_t>(bindingIndex) < bindings_.size()) return true;
  Debug::LogWarning(std::string("InputAction '") + ToString() + "': " + operation + " with binding index " +
                    std::to_string(bindingIndex) + ", which does not exist; nothing changed.");
  return false;
}

void InputAction::ApplyBindingOverride(int bindingIndex, std::string path) {
  if (!ValidIndex(bindingIndex, "ApplyBindingOverride")) return;
  // An empty path is stored as an override like any other; ResolveBinding then binds nothing for
  // it. RemoveBindingOverride is the way back to the original path.
  bindings_[static_cast<std::size_t>(bindingIndex)].overridePath = std::move(path);
  BindingsChanged();
}

// Merges: only the overrides that are set in values are taken, those absent there stay as they
// are, and its other fields are not looked at.
void InputAction::ApplyBindingOverride(int bindingIndex, const InputBinding& values) {
  if (!ValidIndex(bindingIndex, "ApplyBindingOverride")) return;
  InputBinding& b = bindings_[static_cast<std::size_t>(bindingIndex)];
  if (values.overridePath) b.overridePath = values.overridePath;
  if (values.overrideInteractions) b.overrideInteractions = values.overrideInteractions;
  if (values.overrideProcessors) b.overrideProcessors = values.overrideProcessors;
  BindingsChanged();
}

void InputAction::RemoveBindingOverride(int bindingIndex) {
  if (!ValidIndex(bindingIndex, "RemoveBindingOverride")) return;
  InputBinding& b = bindings_[static_cast<std::size_t>(bindingIndex)];
  b.overridePath.reset();
  b.overrideInteractions.reset();
  b.overrideProcessors.reset();
  BindingsChanged();
}

void InputAction::RemoveAllBindingOverrides() {
  for (InputBinding& b : bindings_) {
    b.overridePath.reset();
    b.overrideInteractions.reset();
    b.overrideProcessors.reset();
  }
  // Called once after the loop, so the action resolves a single time however many bindings it has.
  BindingsChanged();
}

// Returns false only when a callback destroyed the action; the caller must then not touch it
// again. A disabled action has nothing to refresh, since Enable resolves anyway.
bool InputAction::Refresh() {
  if (!enabled()) return true;
  // Resolve clears active_ when its control is no longer bound, so the old one is kept here to be
  // passed on to the callbacks.
  InputControl* was = active_;
  Resolve();
  // An action in progress is evaluated at once, so one whose driving control was unbound can be
  // canceled now and not stay in progress.
  if (IsInProgress() && !Process(was)) return false;
  // enabled() is asked again because Process may have run a callback that disabled the action, and
  // ResetState has then cleared this flag.
  if (type_ == InputActionType::Value && enabled()) needsInitialCheck_ = true;
  return true;
}

void InputAction::BindingsChanged(bool notify) {
  if (!Refresh()) return;  // a callback destroyed the action
  // With notify false the bindings are still resolved; only the announcement is left out.
  if (!notify) return;
  // A disabled action has no system of its own, so its change is announced through the current
  // one, if there is one.
  if (InputSystem* s = system_ != nullptr ? system_ : InputSystem::CurrentOrNull())
    s->Notify(InputActionChange::BoundControlsChanged, this, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Display strings

std::string InputAction::GetBindingDisplayString(int bindingIndex, InputBindingDisplayOptions options,
                                                 std::string& deviceLayoutName, std::string& controlPath) const {
  // Cleared first, so a bad index, a composite or an invalid path leaves both outputs empty and
  // never holding old text.
  deviceLayoutName.clear();
  controlPath.clear();
  if (bindingIndex < 0 || static_cast<std::size_t>(bindingIndex) >= bindings_.size()) return {};
  const auto index = static_cast<std::size_t>(bindingIndex);
  const InputBinding& b = bindings_[index];
  if (b.isComposite) {
    std::string text;
    // The parts write their layout and path into these locals, because a composite has no single
    // device or control to report.
    std::string layout, path;
    for (std::size_t i = index + 1; i < bindings_.size() && bindings_[i].isPartOfComposite; ++i) {
      const std::string part = GetBindingDisplayString(static_cast<int>(i), options, layout, path);
      // Parts without text are left out before the separator is added: "W", "" and "S" give "W/S".
      if (part.empty()) continue;
      if (!text.empty()) text += "/";
      text += part;
    }
    return text;
  }
  const std::string& path =
      HasOption(options, InputBindingDisplayOptions::IgnoreBindingOverrides) ? b.path : b.effectivePath();
  const auto parsed = InputControlPath::Parse(path);
  // A path that does not parse is shown as it stands.
  if (!parsed) return path;
  deviceLayoutName = parsed->device();
  controlPath = parsed->controlPath();
  std::string text;
  if (parsed->deviceMatch() == InputControlPath::DeviceMatch::Layout)
    text = InputLayouts::ControlDisplayName(parsed->device(), parsed->controlPath());
  // Reached for a device name, for "*", or when the layout has no display name. The last control
  // name is used then: "leftStick/x" gives "x".
  if (text.empty()) {
    const std::size_t slash = controlPath.rfind('/');
    text = slash == std::string::npos ? controlPath : controlPath.substr(slash + 1);
  }
  if (HasOption(options, InputBindingDisplayOptions::DontOmitDevice) && !parsed->device().empty())
    text += " [" + parsed->device() + "]";
  return text;
}

std::string InputAction::GetBindingDisplayString(int bindingIndex, InputBindingDisplayOptions options) const {
  std::string layout, path;
  return GetBindingDisplayString(bindingIndex, options, layout, path);
}

// ---------------------------------------------------------------------------
// Enabling and resolving

void InputAction::Enable() {
  if (enabled()) return;
  if (Runtime::CurrentOrNull() == nullptr) {
    Debug::LogWarning("InputAction '" + ToString() + "' cannot be enabled without a runtime; it stays disabled.");
    return;
  }
  InputSystem& s = InputSystem::Current();
  // Set before Resolve, which binds nothing while system_ is null. The notification comes last, so
  // listeners meet an action with its controls in place.
  system_ = &s;
  phase_ = InputActionPhase::Waiting;
  s.Register(*this);
  Resolve();
  needsInitialCheck_ = type_ == InputActionType::Value;
  s.Notify(InputActionChange::ActionEnabled, this, nullptr, nullptr);
}

// Cancels first, while the system and the controls are still there, because Raise does nothing
// once system_ is null. Only then is the action unregistered and emptied.
void InputAction::Disable() {
  if (!enabled()) return;
  if (IsInProgress()) {
    phase_ = InputActionPhase::Canceled;
    if (Raise(canceled, active_, InputActionPhase::Canceled) == RaiseResult::Destroyed) return;
    if (!enabled()) return;  // the callback disabled it already
  }
  // Kept in a local, since system_ is cleared before the final notification is sent.
  InputSystem* s = system_;
  phase_ = InputActionPhase::Disabled;
  if (s != nullptr) s->Unregister(*this);
  system_ = nullptr;
  ResetState();
  bound_.clear();
  controls_.clear();
  entries_.clear();
  processors_.clear();
  // Lets a Raise that is still on the stack see the change and return Stop, even if its callback
  // enabled the action again.
  ++resolveSerial_;
  if (s != nullptr) s->Notify(InputActionChange::ActionDisabled, this, nullptr, nullptr);
}

void InputAction::ResetState() {
  value_ = Vector3();
  magnitude_ = 0.0f;
  active_ = nullptr;
  pressed_ = false;
  needsInitialCheck_ = false;
}

bool InputAction::Fits(InputValueType valueType) const {
  const auto expected = ExpectedValueType(expectedControlType_);
  return !expected || *expected == valueType;
}

// Appends to the shared processors_ list and stores the half-open range in the entry. Text without
// processors gives equal ends, which ApplyProcessors treats as nothing to do.
void InputAction::ParseProcessors(const std::string& text, Entry& entry) {
  entry.firstProcessor = static_cast<int>(processors_.size());
  for (const NamedItem& item : ParseItems(text)) {
    Processor p{};
    if (EqualsIgnoreCase(item.name, "invert")) {
      p.kind = Processor::Kind::Invert;
    } else if (EqualsIgnoreCase(item.name, "invertVector2")) {
      p.kind = Processor::Kind::InvertVector2;
      // A bare "invertVector2" flips both axes; "invertVector2(invertX=false)" flips y alone.
      p.x = item.Bool("invertX", true);
      p.y = item.Bool("invertY", true);
    } else if (EqualsIgnoreCase(item.name, "scale")) {
      p.kind = Processor::Kind::Scale;
      p.a = item.Float("factor", 1.0f);
    } else if (EqualsIgnoreCase(item.name, "scaleVector2")) {
      p.kind = Processor::Kind::ScaleVector2;
      p.a = item.Float("x", 1.0f);
      p.b = item.Float("y", 1.0f);
    } else if (EqualsIgnoreCase(item.name, "clamp")) {
      p.kind = Processor::Kind::Clamp;
      p.a = item.Float("min", 0.0f);
      p.b = item.Float("max", 1.0f);
      // std::clamp requires the lower bound first, so "clamp(min=1,max=-1)" is taken as -1 to 1.
      if (p.b < p.a) std::swap(p.a, p.b);
    } else {
      Debug::LogWarning("InputAction " + LogQuoted(ToString()) + ": the processor " + LogQuoted(item.name) +
                        " is not known; it is ignored.");
      continue;
    }
    processors_.push_back(p);
  }
  entry.endProcessor = static_cast<int>(processors_.size());
}

// Rebuilds all the lists from the bindings and the system's present devices. Indexes and ranges
// from before the call are void afterwards, which the raised serial tells a Raise in progress.
void InputAction::Resolve() {
  bound_.clear();
  controls_.clear();
  entries_.clear();
  processors_.clear();
  ++resolveSerial_;
  if (system_ == nullptr) return;
  const std::vector<InputDevice*>& devices = system_->devices();
  // Parts are passed over here because their header's ResolveBinding call takes them in.
  for (std::size_t i = 0; i < bindings_.size(); ++i)
    if (!bindings_[i].isPartOfComposite) ResolveBinding(static_cast<int>(i), devices);
  // Two bindings may name the same control, and bound_ then holds it twice. controls_ lists it
  // once, at its first place.
  for (const Bound& b : bound_)
    if (std::find(controls_.begin(), controls_.end(), b.control) == controls_.end()) controls_.push_back(b.control);
  // A control that is no longer bound cannot be the active one.
  if (std::find(controls_.begin(), controls_.end(), active_) == controls_.end()) active_ = nullptr;
}

void InputAction::ResolveBinding(int index, const std::vector<InputDevice*>& devices) {
  const InputBinding& binding = bindings_[static_cast<std::size_t>(index)];
  const std::string& path = binding.effectivePath();
  if (path.empty()) return;  // disabled by an override
  // Interactions are read only to warn about them; resolving goes on as if there were none.
  for (const NamedItem& item : ParseItems(binding.effectiveInteractions()))
    Debug::LogWarning("InputAction " + LogQuoted(ToString()) + ": the interaction " + LogQuoted(item.name) +
                      " is not supported; the binding acts without it.");
  std::vector<InputControl*> found;

  if (!binding.isComposite) {
    const auto parsed = InputControlPath::Parse(path);
    if (!parsed) {
      Debug::LogWarning("InputAction " + LogQuoted(ToString()) + ": the binding path " + LogQuoted(path) + " is not valid; it binds nothing.");
      return;
    }
    for (InputDevice* d : devices) parsed->FindControls(*d, found);
    // Each control found becomes an entry of its own, so with two gamepads "<Gamepad>/leftTrigger"
    // gives two entries that compete in Process.
    for (InputControl* c : found) {
      if (!Fits(c->valueType())) {
        Debug::LogWarning("InputAction " + LogQuoted(ToString()) + ": the control '" + c->path() + "' is a " +
                          std::string(c->layout()) + ", which does not fit the expected control type '" +
                          expectedControlType_ + "'; it is not bound.");
        continue;
      }
      Entry e;
      e.binding = index;
      e.valueType = c->valueType();
      e.firstControl = static_cast<int>(bound_.size());
      // entries_.size() is the index that this entry gets when it is pushed below, so nothing else
      // may be added to entries_ in between.
      bound_.push_back({c, static_cast<int>(entries_.size()), Part::None, index, 0, 0});
      e.endControl = static_cast<int>(bound_.size());
      ParseProcessors(binding.effectiveProcessors(), e);
      entries_.push_back(e);
    }
    return;
  }

  const std::vector<NamedItem> kind = ParseItems(path);
  Entry e;
  e.binding = index;
  if (!kind.empty() && (EqualsIgnoreCase(kind[0].name, "1DAxis") || EqualsIgnoreCase(kind[0].name, "Axis"))) {
    e.composite = Composite::Axis1D;
    e.valueType = InputValueType::Float;
    // Saturating keeps a huge number in the text from overflowing the int. The default 0 makes the
    // two sides cancel each other out.
    e.parameter = Mathf::SaturateToInt(kind[0].Float("whichSideWins", 0.0f));
  } else if (!kind.empty() && (EqualsIgnoreCase(kind[0].name, "2DVector") || EqualsIgnoreCase(kind[0].name, "Dpad"))) {
    e.composite = Composite::Vector2D;
    e.valueType = InputValueType::Vector2;
    e.parameter = Mathf::SaturateToInt(kind[0].Float("mode", 0.0f));
  } else {
    Debug::LogWarning("InputAction " + LogQuoted(ToString()) + ": the composite " + LogQuoted(path) + " is not known; it binds nothing.");
    return;
  }
  if (!Fits(e.valueType)) {
    Debug::LogWarning("InputAction " + LogQuoted(ToString()) + ": the composite " + LogQuoted(path) +
                      " does not fit the expected control type " + LogQuoted(expectedControlType_) + "; it is not bound.");
    return;
  }
  // The parts store this index before the entry exists, so the entry must be the next one pushed
  // to entries_.
  const int entryIndex = static_cast<int>(entries_.size());
  e.firstControl = static_cast<int>(bound_.size());
  // The first binding that is not a part ends the composite, even if more parts stand further on.
  for (std::size_t p = static_cast<std::size_t>(index) + 1;
       p < bindings_.size() && bindings_[p].isPartOfComposite; ++p) {
    const InputBinding& partBinding = bindings_[p];
    Part part = Part::None;
    const std::string& n = partBinding.name;
    if (e.composite == Composite::Axis1D) {
      if (EqualsIgnoreCase(n, "negative")) part = Part::Negative;
      if (EqualsIgnoreCase(n, "positive")) part = Part::Positive;
    } else {
      if (EqualsIgnoreCase(n, "up")) part = Part::Up;
      if (EqualsIgnoreCase(n, "down")) part = Part::Down;
      if (EqualsIgnoreCase(n, "left")) part = Part::Left;
      if (EqualsIgnoreCase(n, "right")) part = Part::Right;
    }
    if (part == Part::None) {
      Debug::LogWarning("InputAction " + LogQuoted(ToString()) + ": the composite " + LogQuoted(path) + " has no part named " + LogQuoted(n) +
                        "; that part binds nothing.");
      continue;
    }
    const std::string& partPath = partBinding.effectivePath();
    if (partPath.empty()) continue;
    const auto parsed = InputControlPath::Parse(partPath);
    if (!parsed) {
      Debug::LogWarning("InputAction " + LogQuoted(ToString()) + ": the binding path " + LogQuoted(partPath) + " is not valid; it binds nothing.");
      continue;
    }
    // FindControls appends, so without this the controls of the previous part would be bound to
    // this part as well.
    found.clear();
    for (InputDevice* d : devices) parsed->FindControls(*d, found);
    // Parts give a float each; their own processors apply to it.
    Entry partProcessors;
    // partProcessors only carries the range out. All controls of the part share it, so it is
    // parsed once, before the loop.
    ParseProcessors(partBinding.effectiveProcessors(), partProcessors);
    for (InputControl* c : found) {
      if (c->valueType() != InputValueType::Float) {
        Debug::LogWarning("InputAction " + LogQuoted(ToString()) + ": the control '" + c->path() +
                          "' gives more than one value and cannot be a composite part; it is not bound.");
        continue;
      }
      bound_.push_back(
          {c, entryIndex, part, static_cast<int>(p), partProcessors.firstProcessor, partProcessors.endProcessor});
    }
  }
  e.endControl = static_cast<int>(bound_.size());
  ParseProcessors(binding.effectiveProcessors(), e);
  // Added even when no part found a control; its range is then empty and it starts from zero.
  entries_.push_back(e);
}

// ---------------------------------------------------------------------------
// Values

void InputAction::ApplyProcessors(int first, int end, Vector3& v) const {
  for (int i = first; i < end; ++i) {
    const Processor& p = processors_[static_cast<std::size_t>(i)];
    switch (p.kind) {
      case Processor::Kind::Invert: v = {-v.x, -v.y, -v.z}; break;
      case Processor::Kind::InvertVector2:
        if (p.x) v.x = -v.x;
        if (p.y) v.y = -v.y;
        break;
      case Processor::Kind::Scale: v = {v.x * p.a, v.y * p.a, v.z * p.a}; break;
      case Processor::Kind::ScaleVector2:
        v.x *= p.a;
        v.y *= p.b;
        break;
      case Processor::Kind::Clamp:
        v.x = std::clamp(v.x, p.a, p.b);
        break;
    }
  }
}

InputAction::Evaluation InputAction::EvaluateEntry(const Entry& entry) const {
  Evaluation e;
  e.valueType = entry.valueType;
  // A plain entry has exactly one control, so the start of its range is enough.
  if (entry.composite == Composite::None) {
    InputControl* c = bound_[static_cast<std::size_t>(entry.firstControl)].control;
    e.value = ControlValue(*c);
    e.control = c;
  } else {
    // The strongest control of each part.
    float parts[7] = {0, 0, 0, 0, 0, 0, 0};
    float strongest = 0.0f;
    for (int i = entry.firstControl; i < entry.endControl; ++i) {
      const Bound& b = bound_[static_cast<std::size_t>(i)];
      Vector3 v{b.control->ReadValue(), 0.0f, 0.0f};
      ApplyProcessors(b.firstProcessor, b.endProcessor, v);
      // Only the size of a part's value counts; its direction comes from which part it is.
      float m = std::fabs(v.x);
      // With a press point of 0.5, a part at 0.6 counts as 1 here, while mode 2 keeps the 0.6.
      if (entry.composite == Composite::Vector2D && entry.parameter != 2)
        m = m >= b.control->pressPoint() ? 1.0f : 0.0f;  // digital modes
      float& slot = parts[static_cast<int>(b.part)];
      slot = std::max(slot, m);
      // Remembers the control with the largest value over all parts, which the whole composite
      // then reports as its own.
      if (m > strongest) {
        strongest = m;
        e.control = b.control;
      }
    }
    using P = Part;
    auto at = [&](P p) { return parts[static_cast<int>(p)]; };
    if (entry.composite == Composite::Axis1D) {
      // With negative at 0.3 and positive at 1, x is 0.7 by default, 1 when whichSideWins is 1,
      // and -0.3 when it is 2.
      const float neg = at(P::Negative), pos = at(P::Positive);
      float x = pos - neg;
      if (entry.parameter == 1 && pos > 0.0f) x = pos;
      if (entry.parameter == 2 && neg > 0.0f) x = -neg;
      e.value = {x, 0.0f, 0.0f};
    } else {
      Vector3 v{at(P::Right) - at(P::Left), at(P::Up) - at(P::Down), 0.0f};
      const float length = std::sqrt(v.x * v.x + v.y * v.y);
      // Up and right together give (1, 1) with length 1.41, scaled here to about (0.71, 0.71), so
      // a diagonal is no stronger than a single direction. The length test avoids dividing by
      // zero.
      if (entry.parameter == 0 && length > 0.0f) v = {v.x / length, v.y / length, 0.0f};
      e.value = v;
    }
  }
  ApplyProcessors(entry.firstProcessor, entry.endProcessor, e.value);
  e.magnitude = Length(e.value, e.valueType);
  // A value of zero names no control, so two opposite keys that cancel out do not count as driving
  // the action.
  if (e.magnitude == 0.0f) e.control = nullptr;
  return e;
}

// Calls one callback list and reports what is left of the action: Go when it is still enabled with
// the same resolved bindings, Stop when not, Destroyed when no member may be touched any more.
InputAction::RaiseResult InputAction::Raise(const Callback& callback, InputControl* control, InputActionPhase phase) {
  // Held in a local because the callback may clear system_ or destroy the action, and the routing
  // must still be ended.
  InputSystem* s = system_;
  if (s == nullptr) return RaiseResult::Stop;
  const std::uint64_t serial = resolveSerial_;
  const CallbackContext context(*this, control, phase, s->updateTime());
  // While a callback runs, an action destroyed by it is noted, so nothing
  // here touches it afterwards.
  s->BeginRouting();
  // Exceptions end here as log entries, so EndRouting is reached and the phase change can be
  // completed.
  try {
    callback.Invoke(context);
  } catch (const std::exception& e) {
    Debug::LogException(e);
  } catch (...) {
    Debug::LogUnknownException();
  }
  const bool destroyed = s->WasDestroyed(this);
  s->EndRouting();
  // Must come before the next line, which reads members.
  if (destroyed) return RaiseResult::Destroyed;
  return enabled() && resolveSerial_ == serial ? RaiseResult::Go : RaiseResult::Stop;
}

// Evaluates the action and moves its phase. trigger is the control to report, or null when there
// is none. The result is false only if a callback destroyed the action, so callers can go on after
// a mere disable.
bool InputAction::Process(InputControl* trigger) {
  if (!enabled()) return true;
  const std::uint64_t sample = system_ != nullptr ? system_->updateCount() : 0;

  // Conflict resolution: the most actuated entry drives the action; the one
  // driving it keeps it on a tie.
  Evaluation best;
  for (const Entry& entry : entries_) {
    const Evaluation e = EvaluateEntry(entry);
    // If two keys both give 1, the one already driving the action stays in charge wherever its
    // entry stands in the list, so pressing a second key does not switch control.
    const bool keeps = e.magnitude == best.magnitude && e.control != nullptr && e.control == active_;
    if (e.magnitude > best.magnitude || keeps) best = e;
  }
  if (type_ == InputActionType::PassThrough && trigger != nullptr) {
    // The value of the binding that changed.
    for (const Bound& b : bound_)
      if (b.control == trigger) {
        best = EvaluateEntry(entries_[static_cast<std::size_t>(b.entry)]);
        break;
      }
  }

  const Vector3 previous = value_;
  value_ = best.value;
  magnitude_ = best.magnitude;
  valueType_ = best.valueType;
  active_ = type_ == InputActionType::PassThrough ? trigger : best.control;
  if (best.magnitude == 0.0f && type_ != InputActionType::PassThrough) active_ = nullptr;

  constexpr float kPressPoint = 0.5f;
  // Works on the magnitude for all action types. The values 0.6, 0.45, 0.3 press, stay pressed,
  // and release, because 0.45 is still above 0.375.
  if (!pressed_ && magnitude_ >= kPressPoint) {
    pressed_ = true;
    pressedSample_ = sample;
  } else if (pressed_ && magnitude_ < kPressPoint * kReleaseFactor) {
    pressed_ = false;
    releasedSample_ = sample;
  }
  // The control that callbacks are told about. On a cancel the best entry often has none, so the
  // trigger comes first.
  InputControl* control = trigger != nullptr ? trigger : best.control;
  using Ph = InputActionPhase;
  auto cancel = [&] {
    phase_ = Ph::Canceled;
    const RaiseResult r = Raise(canceled, control, Ph::Canceled);
    // Only after Go is the phase still this code's to set. After Stop the callback may have
    // disabled or restarted the action, and after Destroyed there is no member to write.
    if (r == RaiseResult::Go) phase_ = Ph::Waiting;
    return r;
  };
  auto perform = [&] {
    phase_ = Ph::Performed;
    // Set before the raise, so WasPerformedThisFrame already holds inside the callback.
    performedSample_ = sample;
    return Raise(performed, control, Ph::Performed);
  };
  auto start = [&] {
    phase_ = Ph::Started;
    return Raise(started, control, Ph::Started);
  };

  // Each raise may disable, re-resolve or destroy the action: after one that
  // did, nothing more happens here.
  RaiseResult r = RaiseResult::Go;
  switch (type_) {
    case InputActionType::PassThrough:
      if (trigger != nullptr) r = perform();
      break;
    case InputActionType::Value:
      // The values 0, 0.3, 0.5, 0.5, 0 raise nothing, then started and performed, then performed,
      // then nothing, then canceled.
      if (phase_ == Ph::Waiting) {
        if (magnitude_ > 0.0f && (r = start()) == RaiseResult::Go) r = perform();
      } else if (magnitude_ == 0.0f) {
        r = cancel();
      } else if (value_.x != previous.x || value_.y != previous.y || value_.z != previous.z) {
        r = perform();
      }
      break;
    case InputActionType::Button:
      // Tests the phase again below instead of using else, so a jump from 0 to 1 raises started
      // and performed in one call, while 0.3 raises started alone.
      if (phase_ == Ph::Waiting && magnitude_ > 0.0f && (r = start()) != RaiseResult::Go) break;
      if (phase_ == Ph::Started) {
        if (pressed_)
          r = perform();
        else if (magnitude_ == 0.0f)
          r = cancel();
      } else if (phase_ == Ph::Performed && !pressed_) {
        // A performed button ends at the release point and not at zero: easing from 1 to 0.45
        // keeps it, 0.3 cancels it.
        r = cancel();
      }
      break;
  }
  return r != RaiseResult::Destroyed;
}

// Warns once per action, since a read repeated every frame would otherwise flood the log.
void InputAction::WarnValueType(const char* asked) const {
  if (warnedValueType_) return;
  warnedValueType_ = true;
  Debug::LogWarning(std::string("InputAction '") + ToString() + "': ReadValue<" + asked +
                    "> does not fit the values the action gives; it reads zero.");
}

namespace {
// The value type an action reads as: its expected control type's, else that of its latest value.
InputValueType ReadType(const std::string& expected, InputValueType latest) {
  // A declared control type decides, even if the latest value came from something else.
  return ExpectedValueType(expected).value_or(latest);
}
}  // namespace

template <>
float InputAction::ReadValue<float>() const {
  if (ReadType(expectedControlType_, valueType_) == InputValueType::Float) return value_.x;
  // An idle action without a declared type stays silent, because its latest value type says
  // nothing yet about what it will deliver.
  if (magnitude_ != 0.0f || !expectedControlType_.empty()) WarnValueType("float");
  return 0.0f;
}

template <>
bool InputAction::ReadValue<bool>() const {
  // Gives the press state with its separate release point, so it works for any value type and
  // needs no warning.
  return pressed_;
}

template <>
Vector2 InputAction::ReadValue<Vector2>() const {
  // Here a mismatch reads as zero and is never converted: a float action does not fill x.
  if (ReadType(expectedControlType_, valueType_) == InputValueType::Vector2) return {value_.x, value_.y};
  if (magnitude_ != 0.0f || !expectedControlType_.empty()) WarnValueType("Vector2");
  return {};
}

template <>
Vector3 InputAction::ReadValue<Vector3>() const {
  if (ReadType(expectedControlType_, valueType_) == InputValueType::Vector3) return value_;
  if (magnitude_ != 0.0f || !expectedControlType_.empty()) WarnValueType("Vector3");
  return {};
}

bool InputAction::WasPressedThisFrame() const {
  // Compares sample numbers, so the answer turns false by itself with the next update. 0 means no
  // press so far and must not match an update count of 0.
  return system_ != nullptr && pressedSample_ != 0 && pressedSample_ == system_->updateCount();
}

bool InputAction::WasReleasedThisFrame() const {
  // The press has its own number, so an action evaluated twice within one update can report both a
  // press and a release.
  return system_ != nullptr && releasedSample_ != 0 && releasedSample_ == system_->updateCount();
}

bool InputAction::WasPerformedThisFrame() const {
  // Follows the performed callback and not the press state, so a Value action reports true at each
  // change, even below the press point.
  return system_ != nullptr && performedSample_ != 0 && performedSample_ == system_->updateCount();
}

}  // namespace platform
