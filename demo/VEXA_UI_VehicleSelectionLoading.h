#pragma once
// VEXA_UI_VehicleSelectionLoading: the progress panel over the vehicle
// selection menu while its warm-up pass runs: a filled bar and a label with
// the whole-number percentage. It hides when the pass ends; without a
// selection component in the scene it warns once and stays hidden.

#include <string>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/event.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class GameObject;
class Image;
class Text;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarSelectionExample;

class VEXA_UI_VehicleSelectionLoading : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_UI_VehicleSelectionLoading, VEXA_GenericComponent,
                "QuorvaneGames.VEXA_UI_VehicleSelectionLoading", 0)

 public:
  VEXA_UI_VehicleSelectionLoading() = default;
  VEXA_UI_VehicleSelectionLoading(const VEXA_UI_VehicleSelectionLoading&) = default;

  platform::Ref<VEXA_CarSelectionExample> carSelection;  // found in the scene when empty
  platform::Ref<platform::GameObject> loadingPanel;      // covers the menu while warming up
  platform::Ref<platform::Image> progressFill;           // filled image
  platform::Ref<platform::Text> progressLabel;           // optional
  std::string labelFormat = "Preparing vehicles...  {0}%";  // {0}: the whole-number percentage
  platform::Event<> onLoadingFinished;
  bool subscribed = false;

  // labelFormat with {0} replaced by the progress (0..1) as a whole-number
  // percentage, halves rounded to the even neighbour.
  std::string Label(float progress) const;
  void HandleWarmUpCompleted();

  void Update() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace QuorvaneGames
