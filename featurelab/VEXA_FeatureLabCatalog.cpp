/*
 * Assembles the feature lab's entry list and makes the entries in it. Build hands one vector by
 * reference to each category builder in turn, so the order of the calls is the order of the list.
 * A builder gets an entry from T, S, E, A or R, which fill the common fields through one template,
 * add the bindings of their own kind and return sole ownership, and the builder then moves it into
 * the vector. Bindings are only stored here, not called, and no state is kept between calls.
 */
#include "vexa/featurelab/VEXA_FeatureLabCatalog.h"

#include <utility>

namespace QuorvaneGames {

namespace {

// Room for the whole catalog; the list grows past it.
constexpr std::size_t kFeatureLabCatalogCapacity = 176;

// Returns the concrete type, not the base, so a factory can go on to set its own fields (labels,
// min, invoke) without a cast. Entry must be default constructible and carry the seven fields
// written below.
template <class Entry>
std::unique_ptr<Entry> FeatureLabMakeEntry(std::string id, VEXA_FeatureLabCategory category, std::string name,
                                           std::string description, VEXA_FeatureLabPredicate availability,
                                           std::string availabilityReason, std::string vehicleHint) {
  auto entry = std::make_unique<Entry>();
  // The id is also the key under which the host stores a captured default. Two entries with one id
  // would share a single default, the later capture overwriting the earlier, so ids must be unique
  // across the whole catalog and not just within a category.
  entry->id = std::move(id);
  entry->category = category;
  entry->name = std::move(name);
  entry->description = std::move(description);
  // Stored for later and not evaluated here, so an entry is listed even when the current vehicle
  // lacks the component it needs.
  entry->availability = availability;
  entry->availabilityReason = std::move(availabilityReason);
  entry->vehicleHint = std::move(vehicleHint);
  return entry;
}

}  // namespace

// The caller owns the list and, through its unique_ptrs, the entries. The host keeps one such list
// for its whole life.
VEXA_FeatureLabEntries VEXA_FeatureLabCatalog::Build() {
  VEXA_FeatureLabEntries entries;
  // Growing the vector moves only the unique_ptrs, so a raw pointer to an entry stays valid even
  // if the capacity is exceeded.
  entries.reserve(kFeatureLabCatalogCapacity);
  // The host captures and resets in list order as well. Where the bindings of two entries write
  // the same state, the entry appended later has the last word in a full reset.
  BuildAssists(entries);
  BuildEngine(entries);
  BuildDrivetrain(entries);
  BuildPhysicsAero(entries);
  BuildWheels(entries);
  BuildCamera(entries);
  BuildLights(entries);
  BuildLightCones(entries);
  BuildAudioVfx(entries);
  BuildDamage(entries);
  BuildSystems(entries);
  return entries;
}

// Captures read through get and resets write through set, so set must accept any value that get
// can return.
std::unique_ptr<VEXA_FeatureLabToggle> VEXA_FeatureLabCatalog::T(std::string id, VEXA_FeatureLabCategory category,
                                                                 std::string name, std::string description,
                                                                 VEXA_FeatureLabBoolGet get, VEXA_FeatureLabBoolSet set,
                                                                 VEXA_FeatureLabPredicate availability,
                                                                 std::string availabilityReason,
                                                                 std::string vehicleHint) {
  auto entry = FeatureLabMakeEntry<VEXA_FeatureLabToggle>(std::move(id), category, std::move(name),
                                                          std::move(description), availability,
                                                          std::move(availabilityReason), std::move(vehicleHint));
  entry->get = get;
  entry->set = set;
  return entry;
}

// Unit and format are neighbouring strings, and min and max neighbouring floats, so a swapped pair
// still compiles. The cruise target, for example, passes km/h, then its format, then 10 and 240.
std::unique_ptr<VEXA_FeatureLabSlider> VEXA_FeatureLabCatalog::S(std::string id, VEXA_FeatureLabCategory category,
                                                                 std::string name, std::string description,
                                                                 VEXA_FeatureLabFloatGet get,
                                                                 VEXA_FeatureLabFloatSet set, std::string unit,
                                                                 std::string format, float min, float max,
                                                                 VEXA_FeatureLabPredicate availability,
                                                                 std::string availabilityReason,
                                                                 std::string vehicleHint) {
  auto entry = FeatureLabMakeEntry<VEXA_FeatureLabSlider>(std::move(id), category, std::move(name),
                                                          std::move(description), availability,
                                                          std::move(availabilityReason), std::move(vehicleHint));
  entry->get = get;
  entry->set = set;
  entry->unit = std::move(unit);
  entry->format = std::move(format);
  entry->min = min;
  entry->max = max;
  return entry;
}

// Labels are tied to get and set by position alone, so their order must follow the integers that
// the two bindings exchange. Inserting a label in the middle shifts the meaning of those after it.
std::unique_ptr<VEXA_FeatureLabEnum> VEXA_FeatureLabCatalog::E(std::string id, VEXA_FeatureLabCategory category,
                                                               std::string name, std::string description,
                                                               std::vector<std::string> labels,
                                                               VEXA_FeatureLabIntGet get, VEXA_FeatureLabIntSet set,
                                                               VEXA_FeatureLabPredicate availability,
                                                               std::string availabilityReason,
                                                               std::string vehicleHint) {
  auto entry = FeatureLabMakeEntry<VEXA_FeatureLabEnum>(std::move(id), category, std::move(name),
                                                        std::move(description), availability,
                                                        std::move(availabilityReason), std::move(vehicleHint));
  entry->labels = std::move(labels);
  entry->get = get;
  entry->set = set;
  return entry;
}

// An action has no getter and setter pair, so it gives the host no value to capture, and a reset
// passes it by. The status binding has the same type as a readout's read and is separate from the
// button's fixed label.
std::unique_ptr<VEXA_FeatureLabAction> VEXA_FeatureLabCatalog::A(std::string id, VEXA_FeatureLabCategory category,
                                                                 std::string name, std::string description,
                                                                 std::string buttonLabel, VEXA_FeatureLabInvoke invoke,
                                                                 VEXA_FeatureLabText status,
                                                                 VEXA_FeatureLabPredicate availability,
                                                                 std::string availabilityReason,
                                                                 std::string vehicleHint) {
  auto entry = FeatureLabMakeEntry<VEXA_FeatureLabAction>(std::move(id), category, std::move(name),
                                                          std::move(description), availability,
                                                          std::move(availabilityReason), std::move(vehicleHint));
  entry->buttonLabel = std::move(buttonLabel);
  entry->invoke = invoke;
  entry->status = status;
  return entry;
}

// Read is the only binding, which makes the entry display-only: there is nothing to write, and so
// no default to restore.
std::unique_ptr<VEXA_FeatureLabReadout> VEXA_FeatureLabCatalog::R(std::string id, VEXA_FeatureLabCategory category,
                                                                  std::string name, std::string description,
                                                                  VEXA_FeatureLabText read,
                                                                  VEXA_FeatureLabPredicate availability,
                                                                  std::string availabilityReason,
                                                                  std::string vehicleHint) {
  auto entry = FeatureLabMakeEntry<VEXA_FeatureLabReadout>(std::move(id), category, std::move(name),
                                                           std::move(description), availability,
                                                           std::move(availabilityReason), std::move(vehicleHint));
  entry->read = read;
  return entry;
}

}  // namespace QuorvaneGames
