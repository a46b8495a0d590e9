/*
 * Turns a vehicle's loadout into stored text and back, and gives each copy of a loadout its own
 * customization record. Reading goes in stages: parse the text, sort out null and non-objects,
 * fill a fresh loadout, check its floats, and then move it into the caller's, so a refusal at any
 * stage leaves the caller's loadout as it was. The JSON codec at the end handles the shared record
 * pointer, the one loadout member that can be null.
 */
#include "vexa/ui/VEXA_CustomizationLoadout.h"

#include <cmath>
#include <type_traits>

#include "vexa/ui/VEXA_UpgradeComponent.h"

namespace QuorvaneGames {

namespace {

// The path of the first field that is not a finite number ("paint.r",
// "customizationData.suspensionSpringForceFront"); empty when all are.
template <class R>
std::string LoadoutNonFiniteField(const R& record) {
  std::string found;
  platform::ForEachField(record, [&](std::string_view name, const auto& member) {
    using M = std::remove_cvref_t<decltype(member)>;
    // The walk is not stopped from in here, so this test skips the remaining fields once a path is
    // found. The first bad field in declaration order is the one reported.
    if (!found.empty()) return;
    if constexpr (std::is_same_v<M, float>) {
      if (!std::isfinite(member)) found = std::string(name);
    } else if constexpr (std::is_same_v<M, platform::Color>) {
      const std::string inner = LoadoutNonFiniteField(member);
      if (!inner.empty()) found = std::string(name) + "." + inner;
    } else if constexpr (std::is_same_v<M, std::shared_ptr<VEXA_CustomizationData>>) {
      // A missing record counts as finite. Nested names are joined with a dot, so a NaN in the
      // record's cambersFront comes back as "customizationData.cambersFront".
      const std::string inner = member ? LoadoutNonFiniteField(*member) : std::string();
      if (!inner.empty()) found = std::string(name) + "." + inner;
    }
  });
  return found;
}

}  // namespace

bool VEXA_CustomizationLoadout::IsNoPaint(const platform::Color& color) {
  const float dr = color.r - kNoPaint.r, dg = color.g - kNoPaint.g, db = color.b - kNoPaint.b,
              da = color.a - kNoPaint.a;
  // Opaque white (1, 1, 1, 1) differs from kNoPaint by 1 in alpha alone, so the sum is 1 and it
  // counts as a real paint. A NaN channel makes the comparison false and counts as paint too.
  return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

VEXA_CustomizationLoadout::VEXA_CustomizationLoadout(const VEXA_CustomizationLoadout& other)
    : IVEXA_LoadoutComponent(other),
      paint(other.paint),
      spoiler(other.spoiler),
      siren(other.siren),
      wheel(other.wheel),
      engineLevel(other.engineLevel),
      handlingLevel(other.handlingLevel),
      brakeLevel(other.brakeLevel),
      speedLevel(other.speedLevel),
      decalIndexFront(other.decalIndexFront),
      decalIndexBack(other.decalIndexBack),
      decalIndexLeft(other.decalIndexLeft),
      decalIndexRight(other.decalIndexRight),
      neonIndex(other.neonIndex),
      customizationData(other.customizationData ? std::make_shared<VEXA_CustomizationData>(*other.customizationData)
                                                : nullptr) {}

VEXA_CustomizationLoadout& VEXA_CustomizationLoadout::operator=(const VEXA_CustomizationLoadout& other) {
  // The temporary makes the deep copy and the move hands its record to this loadout. Whoever
  // shared the old record keeps that one and no longer sees changes made through this loadout.
  if (this != &other) *this = VEXA_CustomizationLoadout(other);
  return *this;
}

void VEXA_CustomizationLoadout::UpdateLoadout(platform::Component* component) {
  if (auto* upgrade = dynamic_cast<VEXA_UpgradeComponent*>(component)) upgrade->CopyChoiceTo(*this);
}

VEXA_LoadoutRead ReadLoadoutText(std::string_view text, VEXA_CustomizationLoadout& loadout) {
  VEXA_LoadoutRead read;
  nlohmann::json json;
  const platform::JsonResult parsed = platform::ParseJson(text, json);
  if (!parsed) {
    read.reason = parsed.message;
    return read;
  }
  // Null has to be picked out before the object check, which would refuse it.
  if (json.is_null()) {
    read.outcome = VEXA_LoadoutRead::Outcome::Nothing;
    return read;
  }
  if (!json.is_object()) {
    read.reason = std::string("expected a JSON object, found ") + json.type_name();
    return read;
  }
  VEXA_CustomizationLoadout fresh;
  const platform::JsonResult result = platform::FromJson(json, fresh);
  if (!result) {
    read.reason = result.message;
    return read;
  }
  const std::string nonFinite = LoadoutNonFiniteField(fresh);
  if (!nonFinite.empty()) {
    read.reason = nonFinite + ": the number is not finite";
    return read;
  }
  loadout = std::move(fresh);
  read.outcome = VEXA_LoadoutRead::Outcome::Loadout;
  return read;
}

std::string WriteLoadoutText(const VEXA_CustomizationLoadout& loadout) { return platform::ToJsonText(loadout); }

}  // namespace QuorvaneGames

nlohmann::ordered_json platform::JsonCodec<std::shared_ptr<QuorvaneGames::VEXA_CustomizationData>>::Write(
    const std::shared_ptr<QuorvaneGames::VEXA_CustomizationData>& data) {
  // A null pointer does not survive a round trip: it is written as the defaults and read back as a
  // default record.
  return data ? ToJson(*data) : ToJson(QuorvaneGames::VEXA_CustomizationData());
}

void platform::JsonCodec<std::shared_ptr<QuorvaneGames::VEXA_CustomizationData>>::Read(
    const nlohmann::json& json, std::shared_ptr<QuorvaneGames::VEXA_CustomizationData>& data, JsonReader& reader) {
  // An existing record is filled in place, so other holders of the pointer see the values that are
  // read.
  if (!data) data = std::make_shared<QuorvaneGames::VEXA_CustomizationData>();
  reader.Read(json, *data);
}
