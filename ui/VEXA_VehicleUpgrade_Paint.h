#pragma once
// Body paint: VEXA_VehicleUpgrade_Paint colours one body material on every
// renderer of its vehicle, through the renderers' own material copies (the
// shared material is never written, so other vehicles using it keep their
// colour); VEXA_VehicleUpgrade_PaintManager holds the painters and the
// current colour, which the loadout stores as `paint`.

#include <string>
#include <utility>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/ui/VEXA_UpgradeComponent.h"

namespace platform {
class Material;
class Renderer;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_VehicleUpgrade_Paint final : public VEXA_Component {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_Paint, VEXA_Component, "QuorvaneGames.VEXA_VehicleUpgrade_Paint", 0)

 public:
  VEXA_VehicleUpgrade_Paint() = default;
  VEXA_VehicleUpgrade_Paint(const VEXA_VehicleUpgrade_Paint&) = default;

  platform::Material* paintMaterial = nullptr;  // the shared body material this painter colours (borrowed)
  std::string id = "_BaseColor";                // colour property that takes the paint

  // Writes `color` to the property `id` of every copy, and colour + 0.35 on
  // each component to "_RimColor" where the copy has one. Without a body
  // material: an error and the painter disables itself.
  void UpdatePaint(const platform::Color& color);
  // The copies painted so far (collected at the first paint).
  const std::vector<platform::Material*>& instanceMaterials() const { return *instanceMaterials_; }

 protected:
  void Awake() override;

 private:
  // Every (renderer, slot) below the vehicle whose shared material is
  // paintMaterial, found when the painter wakes.
  platform::Transient<std::vector<std::pair<platform::Ref<platform::Renderer>, int>>> paintSlots_;
  platform::Transient<std::vector<platform::Material*>> instanceMaterials_;
};

class VEXA_VehicleUpgrade_PaintManager final : public VEXA_UpgradeComponent {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_PaintManager, VEXA_UpgradeComponent,
                "QuorvaneGames.VEXA_VehicleUpgrade_PaintManager", 0)

 public:
  VEXA_VehicleUpgrade_PaintManager() = default;
  VEXA_VehicleUpgrade_PaintManager(const VEXA_VehicleUpgrade_PaintManager&) = default;

  using VEXA_UpgradeComponent::Initialize;

  std::vector<platform::Ref<VEXA_VehicleUpgrade_Paint>> paints;  // the painters
  platform::Color color = platform::Color::white();               // the current paint
  std::vector<platform::Color> defaultColors;                     // stock colour per painter, captured at Initialize

  // paints = every painter below the manager, inactive ones included.
  void GetAllPainters();
  // Applies the loadout's paint (the stock colours for no paint) and captures
  // the stock colours.
  void Initialize();
  // Paints the body (and the spoilers, through the spoiler manager), then
  // refreshes and saves the loadout.
  void Paint(const platform::Color& newColor);
  void PaintWithoutSave(const platform::Color& newColor);
  // Each painter back to its stock colour; `color` takes the loadout's paint.
  void Restore();
  // The first-add authoring hook: paints = the painters below, or a new
  // child "Paint_1" with one painter when there is none.
  void Reset();

  void CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const override;
};

}  // namespace QuorvaneGames
