#pragma once
// Spoilers: VEXA_VehicleUpgrade_SpoilerManager shows at most one of its
// spoilers (by index, -1 none; the loadout's `spoiler`) and paints them with
// the body paint; VEXA_VehicleUpgrade_Spoiler marks a spoiler object and
// names the material slot of its model that takes the paint.

#include <string>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/ui/VEXA_UpgradeComponent.h"

namespace platform {
class MeshRenderer;
}

namespace QuorvaneGames {

class VEXA_VehicleUpgrade_Spoiler final : public VEXA_Component {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_Spoiler, VEXA_Component, "QuorvaneGames.VEXA_VehicleUpgrade_Spoiler", 0)

 public:
  VEXA_VehicleUpgrade_Spoiler() = default;
  VEXA_VehicleUpgrade_Spoiler(const VEXA_VehicleUpgrade_Spoiler&) = default;

  platform::Ref<platform::MeshRenderer> bodyRenderer;  // the spoiler's model
  int index = -1;                                      // material slot that takes the paint; -1 never painted
  std::string id = "_BaseColor";                       // colour property that takes the paint

  // Paints the slot `index` of the model's own material copy.
  void UpdatePaint(const platform::Color& color);
  // The first-add authoring hook: bodyRenderer = the first mesh renderer below.
  void Reset();
};

class VEXA_VehicleUpgrade_SpoilerManager final : public VEXA_UpgradeComponent {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_SpoilerManager, VEXA_UpgradeComponent,
                "QuorvaneGames.VEXA_VehicleUpgrade_SpoilerManager", 0)

 public:
  VEXA_VehicleUpgrade_SpoilerManager() = default;
  VEXA_VehicleUpgrade_SpoilerManager(const VEXA_VehicleUpgrade_SpoilerManager&) = default;

  using VEXA_UpgradeComponent::Initialize;

  std::vector<platform::Ref<VEXA_VehicleUpgrade_Spoiler>> spoilers;
  int spoilerIndex = -1;       // the fitted spoiler; -1 none
  bool paintSpoilers = true;   // spoilers take the body paint

  void GetAllSpoilers();
  // Shows the loadout's spoiler (a saved index that no longer fits: a
  // warning and none) and paints it with the loadout's paint.
  void Initialize();
  // Fits spoiler `index` (-1 none), then refreshes and saves; an index
  // that does not fit: an error and nothing changes.
  void Upgrade(int index);
  void UpgradeWithoutSave(int index);
  // Paints every spoiler while one is fitted and paintSpoilers is on.
  void Paint(const platform::Color& newColor);
  void DisableAll();
  void EnableAll();
  void Restore();

  void CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const override;

 private:
  bool IsValidSpoiler(int index) const;
  void ShowOnlySpoiler(int index);
  // Fits `index` and paints it; false when the index does not fit.
  bool Fit(int index);
};

}  // namespace QuorvaneGames
