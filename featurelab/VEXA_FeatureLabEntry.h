#pragma once
// The feature lab's entry model: one catalog entry is a small record (an id,
// texts for the panel, a category) plus bindings, which are plain functions
// of the shared context. An entry holds no reference to a vehicle or module:
// every binding resolves its target through the context on every call, so the
// catalog follows a change of player vehicle without being rebuilt.
//
// Five kinds: a toggle (boolean), a slider (number in a range), an
// enumeration (one of several labels), an action (a command with a button)
// and a readout (a text that is only shown). Only the first three have a
// value to capture and restore; the captured value is boxed as a bool, a
// float or an int.
//
// Bindings are function pointers: they capture nothing, so two builds of the
// catalog hold the very same binding objects, and calling one allocates
// nothing of its own. A binding that finds what it needs missing throws an
// error naming it; callers catch it (availability, host, panel, self-test).

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace QuorvaneGames {

class VEXA_FeatureLabContext;

// The panel's rail buttons, in catalog order.
enum class VEXA_FeatureLabCategory {
  Assists = 0,
  Engine = 1,
  Drivetrain = 2,
  PhysicsAero = 3,
  Wheels = 4,
  Camera = 5,
  Lights = 6,
  AudioVfx = 7,
  Damage = 8,
  Systems = 9,
};

// The label the panel shows for each category, indexed by its value.
inline constexpr std::array<const char*, 10> VEXA_FeatureLabCategoryLabels = {
    "Assists", "Engine", "Drivetrain", "Physics & Aero", "Wheels",
    "Camera",  "Lights", "Audio & VFX", "Damage",        "Systems"};

// A captured value: a toggle's bool, a slider's float or an enumeration's int.
using VEXA_FeatureLabValue = std::variant<bool, float, int>;

// The binding signatures.
using VEXA_FeatureLabPredicate = bool (*)(const VEXA_FeatureLabContext&);
using VEXA_FeatureLabBoolGet = bool (*)(const VEXA_FeatureLabContext&);
using VEXA_FeatureLabBoolSet = void (*)(const VEXA_FeatureLabContext&, bool);
using VEXA_FeatureLabFloatGet = float (*)(const VEXA_FeatureLabContext&);
using VEXA_FeatureLabFloatSet = void (*)(const VEXA_FeatureLabContext&, float);
using VEXA_FeatureLabIntGet = int (*)(const VEXA_FeatureLabContext&);
using VEXA_FeatureLabIntSet = void (*)(const VEXA_FeatureLabContext&, int);
using VEXA_FeatureLabInvoke = void (*)(const VEXA_FeatureLabContext&);
using VEXA_FeatureLabText = std::string (*)(const VEXA_FeatureLabContext&);

// What a write changes beyond the entry's own value (other modules' fields,
// an override, an object it made), as the numbers its save binding chose.
using VEXA_FeatureLabSideState = std::vector<float>;
using VEXA_FeatureLabSaveSide = void (*)(const VEXA_FeatureLabContext&, VEXA_FeatureLabSideState&);
using VEXA_FeatureLabRestoreSide = void (*)(const VEXA_FeatureLabContext&, const VEXA_FeatureLabSideState&);

class VEXA_FeatureLabEntry {
 public:
  VEXA_FeatureLabEntry() = default;
  VEXA_FeatureLabEntry(const VEXA_FeatureLabEntry&) = delete;
  VEXA_FeatureLabEntry& operator=(const VEXA_FeatureLabEntry&) = delete;
  virtual ~VEXA_FeatureLabEntry() = default;

  std::string id;           // unique over the catalog: the key of captured defaults and results
  std::string name;         // the row's label
  std::string description;  // the help text on the row's card
  VEXA_FeatureLabCategory category = VEXA_FeatureLabCategory::Assists;
  std::string vehicleHint;         // shown as "BEST TRIED WITH: " + hint when not empty
  std::string availabilityReason;  // shown while the entry is unavailable
  VEXA_FeatureLabPredicate availability = nullptr;  // none: available whenever a player vehicle exists
  // Optional, used by the self-test only: saves and restores the state a
  // write reaches beyond the entry's value, around the write-and-restore of
  // the value, so the self-test leaves the car and the scene as it found
  // them. Both or neither are set. The panel's resets never call them.
  VEXA_FeatureLabSaveSide saveSideState = nullptr;
  VEXA_FeatureLabRestoreSide restoreSideState = nullptr;
  // Optional, used by the self-test only: a reason not to exercise the entry
  // now (its effect would land after the exercise, out of the restore's
  // reach), empty when it may be exercised.
  VEXA_FeatureLabText selfTestSkipReason = nullptr;

  // The current value through the read binding; none for actions and readouts.
  virtual std::optional<VEXA_FeatureLabValue> CaptureValue(const VEXA_FeatureLabContext& context) const = 0;
  // Writes a captured value back through the write binding. A value of
  // another kind throws std::invalid_argument; actions and readouts do nothing.
  virtual void RestoreValue(const VEXA_FeatureLabContext& context, const VEXA_FeatureLabValue& value) const = 0;

  // False without a context or a player vehicle; true without a predicate;
  // else the predicate's result, false when it throws.
  bool IsAvailable(const VEXA_FeatureLabContext* context) const;
};

class VEXA_FeatureLabToggle final : public VEXA_FeatureLabEntry {
 public:
  VEXA_FeatureLabBoolGet get = nullptr;
  VEXA_FeatureLabBoolSet set = nullptr;

  std::optional<VEXA_FeatureLabValue> CaptureValue(const VEXA_FeatureLabContext& context) const override;
  void RestoreValue(const VEXA_FeatureLabContext& context, const VEXA_FeatureLabValue& value) const override;
};

class VEXA_FeatureLabSlider final : public VEXA_FeatureLabEntry {
 public:
  VEXA_FeatureLabFloatGet get = nullptr;
  VEXA_FeatureLabFloatSet set = nullptr;
  float min = 0.0f;            // the panel's range; writes are not clamped here
  float max = 1.0f;
  std::string unit;            // appended after a blank when not empty
  std::string format = "0.##";  // numeric display pattern

  std::optional<VEXA_FeatureLabValue> CaptureValue(const VEXA_FeatureLabContext& context) const override;
  void RestoreValue(const VEXA_FeatureLabContext& context, const VEXA_FeatureLabValue& value) const override;
};

class VEXA_FeatureLabEnum final : public VEXA_FeatureLabEntry {
 public:
  std::vector<std::string> labels;
  VEXA_FeatureLabIntGet get = nullptr;  // an index into labels (the panel clamps it for display)
  VEXA_FeatureLabIntSet set = nullptr;

  std::optional<VEXA_FeatureLabValue> CaptureValue(const VEXA_FeatureLabContext& context) const override;
  void RestoreValue(const VEXA_FeatureLabContext& context, const VEXA_FeatureLabValue& value) const override;
};

class VEXA_FeatureLabAction final : public VEXA_FeatureLabEntry {
 public:
  std::string buttonLabel = "Run";
  VEXA_FeatureLabInvoke invoke = nullptr;
  VEXA_FeatureLabText status = nullptr;  // optional

  std::optional<VEXA_FeatureLabValue> CaptureValue(const VEXA_FeatureLabContext& context) const override;
  void RestoreValue(const VEXA_FeatureLabContext& context, const VEXA_FeatureLabValue& value) const override;
};

class VEXA_FeatureLabReadout final : public VEXA_FeatureLabEntry {
 public:
  VEXA_FeatureLabText read = nullptr;

  std::optional<VEXA_FeatureLabValue> CaptureValue(const VEXA_FeatureLabContext& context) const override;
  void RestoreValue(const VEXA_FeatureLabContext& context, const VEXA_FeatureLabValue& value) const override;
};

}  // namespace QuorvaneGames
