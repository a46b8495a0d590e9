#pragma once
// VEXA_FeatureLabCatalog: builds the feature lab's one flat, ordered catalog
// of entries, category by category in the enumeration's order (the lamp
// entries before the light-cone entries inside Lights), and the five
// factories the category builders make their entries with.

#include <memory>
#include <string>
#include <vector>

#include "vexa/featurelab/VEXA_FeatureLabEntry.h"
#include "vexa/platform/math/vector3.h"

namespace QuorvaneGames {

class VEXA_Audio;
class VEXA_CarController;
class VEXA_FeatureLabContext;
class VEXA_LightCones;

using VEXA_FeatureLabEntries = std::vector<std::unique_ptr<VEXA_FeatureLabEntry>>;

class VEXA_FeatureLabCatalog {
 public:
  // A new list: every category builder's entries, in catalog order. Two
  // builds give distinct entries that share their binding functions.
  static VEXA_FeatureLabEntries Build();

  // The category builders: each appends its entries in its own fixed order
  // and reads no vehicle state while building.
  static void BuildAssists(VEXA_FeatureLabEntries& entries);
  static void BuildEngine(VEXA_FeatureLabEntries& entries);
  static void BuildDrivetrain(VEXA_FeatureLabEntries& entries);
  static void BuildPhysicsAero(VEXA_FeatureLabEntries& entries);
  static void BuildWheels(VEXA_FeatureLabEntries& entries);
  static void BuildCamera(VEXA_FeatureLabEntries& entries);
  static void BuildLights(VEXA_FeatureLabEntries& entries);
  static void BuildLightCones(VEXA_FeatureLabEntries& entries);
  static void BuildAudioVfx(VEXA_FeatureLabEntries& entries);
  static void BuildDamage(VEXA_FeatureLabEntries& entries);
  static void BuildSystems(VEXA_FeatureLabEntries& entries);

  // The player vehicle's beam component: the first one on its own object or
  // any object below it, inactive ones included, depth first with the
  // vehicle's object first; nullptr without a vehicle. Never creates one.
  static VEXA_LightCones* Cones(const VEXA_FeatureLabContext& context);
  // Cones, else the vehicle's component found or made by
  // VEXA_LightCones::GetOrCreate; nullptr without a vehicle.
  static VEXA_LightCones* ConesOrAdd(const VEXA_FeatureLabContext& context);

  // Why the engine sound does or does not run its equal-power blend, from
  // the blend mode, whether the blend runs and the layers' reference RPMs.
  static std::string DescribeBlendRegime(const VEXA_Audio& audio);

  // One test impact of impulse 2 into the vehicle's body at the centre of
  // the face of its rendered box that looks along `localDirection` (in the
  // vehicle's frame), pushing against that direction; the vehicle is then
  // marked damaged. Nothing without a deformation solver or damage component.
  static void InjectPanelTestImpact(VEXA_CarController& vehicle, platform::Vector3 localDirection);
  // The world centre of the face of the vehicle's rendered box (the box in
  // its own frame over the renderers of its active objects, trail and
  // particle renderers left out) chosen by the first non-zero component of
  // `localDirection` in the order z, x, y; the box's centre for a zero
  // direction, the vehicle's position when nothing is rendered.
  static platform::Vector3 GetVehicleSurfacePoint(VEXA_CarController& vehicle, platform::Vector3 localDirection);

  // The factories: each stores every argument into the field of the same
  // meaning, without validation.
  static std::unique_ptr<VEXA_FeatureLabToggle> T(std::string id, VEXA_FeatureLabCategory category, std::string name,
                                                  std::string description, VEXA_FeatureLabBoolGet get,
                                                  VEXA_FeatureLabBoolSet set, VEXA_FeatureLabPredicate availability,
                                                  std::string availabilityReason, std::string vehicleHint);
  static std::unique_ptr<VEXA_FeatureLabSlider> S(std::string id, VEXA_FeatureLabCategory category, std::string name,
                                                  std::string description, VEXA_FeatureLabFloatGet get,
                                                  VEXA_FeatureLabFloatSet set, std::string unit, std::string format,
                                                  float min, float max, VEXA_FeatureLabPredicate availability,
                                                  std::string availabilityReason, std::string vehicleHint);
  static std::unique_ptr<VEXA_FeatureLabEnum> E(std::string id, VEXA_FeatureLabCategory category, std::string name,
                                                std::string description, std::vector<std::string> labels,
                                                VEXA_FeatureLabIntGet get, VEXA_FeatureLabIntSet set,
                                                VEXA_FeatureLabPredicate availability, std::string availabilityReason,
                                                std::string vehicleHint);
  static std::unique_ptr<VEXA_FeatureLabAction> A(std::string id, VEXA_FeatureLabCategory category, std::string name,
                                                  std::string description, std::string buttonLabel,
                                                  VEXA_FeatureLabInvoke invoke, VEXA_FeatureLabText status,
                                                  VEXA_FeatureLabPredicate availability,
                                                  std::string availabilityReason, std::string vehicleHint);
  static std::unique_ptr<VEXA_FeatureLabReadout> R(std::string id, VEXA_FeatureLabCategory category, std::string name,
                                                   std::string description, VEXA_FeatureLabText read,
                                                   VEXA_FeatureLabPredicate availability,
                                                   std::string availabilityReason, std::string vehicleHint);
};

}  // namespace QuorvaneGames
