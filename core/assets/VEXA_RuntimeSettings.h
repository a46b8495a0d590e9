#pragma once
// VEXA_RuntimeSettings: one runtime copy each of the settings, the ground
// materials and the changeable wheels, made on first use from the stored
// asset and kept for the process. Run-time changes go to these copies and
// never to the stored assets. The copies are dropped by Clear and by the reset
// that runs before any scene loads; nothing drops them on a scene load.

namespace QuorvaneGames {

class VEXA_Settings;
class VEXA_GroundMaterials;
class VEXA_ChangableWheels;

class VEXA_RuntimeSettings {
 public:
  // The copy, made from the stored asset when it reads absent; nullptr while
  // the stored asset is missing.
  static VEXA_Settings* VEXASettingsInstance();
  static VEXA_GroundMaterials* VEXAGroundMaterialsInstance();
  static VEXA_ChangableWheels* VEXAChangableWheelsInstance();
  // True while the settings copy exists and asks for verbose logging.
  static bool VerboseLog();

  // Drops the three copies; the next use makes new ones.
  static void Clear();
  // Calls Clear; runs before any scene loads.
  static void ResetClones();
};

}  // namespace QuorvaneGames
