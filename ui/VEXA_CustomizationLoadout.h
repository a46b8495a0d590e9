#pragma once
// VEXA_CustomizationLoadout: one vehicle's upgrade and cosmetic choices, kept
// by its customizer and stored as one compact JSON string under the vehicle's
// save key. The keys are the fields below in declaration order, the
// customization record last; floats are written so that they read back bit
// for bit.
//
// Copying a loadout copies its customization record too (a vehicle copied
// from a template gets a record of its own); the customization manager shares
// the record by assigning the pointer.

#include <memory>
#include <string>
#include <string_view>

#include "vexa/platform/math/color.h"
#include "vexa/platform/storage/json_record.h"
#include "vexa/ui/VEXA_CustomizationData.h"

namespace platform {
class Component;
}

namespace QuorvaneGames {

// Takes a manager's current choice into the loadout.
class IVEXA_LoadoutComponent {
 public:
  virtual ~IVEXA_LoadoutComponent() = default;
  virtual void UpdateLoadout(platform::Component* component) = 0;
};

struct VEXA_CustomizationLoadout final : IVEXA_LoadoutComponent {
  // The colour that means "no paint chosen": the body keeps its own colours.
  static constexpr platform::Color kNoPaint{1, 1, 1, 0};
  // Whether `color` is the no-paint colour (squared distance below 1e-10).
  static bool IsNoPaint(const platform::Color& color);

  VEXA_CustomizationLoadout() = default;
  VEXA_CustomizationLoadout(const VEXA_CustomizationLoadout& other);
  VEXA_CustomizationLoadout& operator=(const VEXA_CustomizationLoadout& other);
  VEXA_CustomizationLoadout(VEXA_CustomizationLoadout&&) = default;
  VEXA_CustomizationLoadout& operator=(VEXA_CustomizationLoadout&&) = default;

  // Copies the manager's current choice into the loadout, by the manager's
  // kind; any other component, or none, changes nothing.
  void UpdateLoadout(platform::Component* component) override;

  platform::Color paint = kNoPaint;  // body paint; kNoPaint keeps the body's own colours
  int spoiler = -1;                  // index into the spoiler manager's spoilers; -1 none
  int siren = -1;                    // index into the siren manager's sirens; -1 none
  int wheel = -1;                    // index into the changeable-wheels registry; -1 stock wheels
  int engineLevel = 0;               // [0, 5]
  int handlingLevel = 0;             // [0, 5]
  int brakeLevel = 0;                // [0, 5]
  int speedLevel = 0;                // [0, 5]
  int decalIndexFront = -1;          // index into the decal manager's decals; -1 none
  int decalIndexBack = -1;
  int decalIndexLeft = -1;
  int decalIndexRight = -1;
  int neonIndex = -1;                // index into the neon manager's neons; -1 none
  std::shared_ptr<VEXA_CustomizationData> customizationData = std::make_shared<VEXA_CustomizationData>();
};

// How reading a stored loadout text went.
struct VEXA_LoadoutRead {
  enum class Outcome {
    Loadout,  // the text held a loadout, now in `loadout`
    Nothing,  // the text parses to nothing (JSON null): there is no loadout
    Refused,  // the text is no loadout; `reason` says why and `loadout` is untouched
  };
  Outcome outcome = Outcome::Refused;
  std::string reason;
};

// Reads a stored loadout. A key that is missing keeps the default of a fresh
// record and an unknown key is ignored. Refused whole: text that is not JSON,
// JSON that is neither null nor an object, a key of the wrong kind, and a
// number that is not finite or beyond float range (including the "NaN" and
// "Infinity" texts).
VEXA_LoadoutRead ReadLoadoutText(std::string_view text, VEXA_CustomizationLoadout& loadout);
// The compact stored text of a loadout.
std::string WriteLoadoutText(const VEXA_CustomizationLoadout& loadout);

}  // namespace QuorvaneGames

// A loadout without a customization record writes the default record.
template <>
struct platform::JsonCodec<std::shared_ptr<QuorvaneGames::VEXA_CustomizationData>> {
  static nlohmann::ordered_json Write(const std::shared_ptr<QuorvaneGames::VEXA_CustomizationData>& data);
  static void Read(const nlohmann::json& json, std::shared_ptr<QuorvaneGames::VEXA_CustomizationData>& data,
                   JsonReader& reader);
};

PLATFORM_FIELDS(QuorvaneGames::VEXA_CustomizationLoadout, paint, spoiler, siren, wheel, engineLevel, handlingLevel,
                brakeLevel, speedLevel, decalIndexFront, decalIndexBack, decalIndexLeft, decalIndexRight, neonIndex,
                customizationData)
