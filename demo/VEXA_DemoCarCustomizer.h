#pragma once
// The demo car's customization: a customizer under the root whose save key is
// the car's template name, with every manager it applies: a painter for the
// body material (set when the body is added), two spoilers and a siren bar
// made of boxes, decal projectors on the front, back and sides, a neon
// projector under the floor, the wheel-set manager and the performance
// upgrades. With no stored loadout every manager writes the stock state
// back, so the car drives as it did without them.
//
// The wheel sets the wheel-set manager offers are the "VEXA_ChangableWheels"
// resource, whose two templates are built here.

#include <string>

namespace platform {
class GameObject;
class Material;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_Customizer;
struct VEXA_DemoCarOptions;

struct VEXA_DemoCarCustomizer {
  // Template names of the two wheel sets in VEXA_ChangableWheels: sporty
  // five-spoke rims of the stock size, and larger dished rims.
  static constexpr const char* SportWheelTemplate = "VEXA_DemoWheelSet_Sport";
  static constexpr const char* LargeWheelTemplate = "VEXA_DemoWheelSet_Large";
  // The decal materials the decal manager offers, in list order.
  static constexpr int DecalCount = 2;

  // Adds the customizer and its managers below `root`, saved under `saveName`.
  static VEXA_Customizer* Build(platform::GameObject& root, const VEXA_DemoCarOptions& options,
                                const std::string& saveName);
  // Gives the painter the body's material when it has none yet.
  static void PaintBody(platform::GameObject& root, platform::Material* paint);
  // Registers the two wheel-set templates with the current runtime (again
  // after a runtime change).
  static void RegisterWheelSets();
};

}  // namespace QuorvaneGames
