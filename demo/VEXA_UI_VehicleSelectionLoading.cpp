/*
 * Shows warm-up progress by polling and learns of its end through an event. OnEnable settles which
 * selection component to watch and subscribes to it; from then on Update copies its state to the
 * panel, bar and label each frame. The completion handler hides the panel and passes the news on
 * through onLoadingFinished, and OnDisable undoes the subscription.
 */
#include "vexa/demo/VEXA_UI_VehicleSelectionLoading.h"

#include "vexa/demo/VEXA_CarSelectionExample.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/ui/VEXA_UIFormat.h"

namespace QuorvaneGames {

void VEXA_UI_VehicleSelectionLoading::OnEnable() {
  // A reference that is already set wins over the search, and a found one is kept for the next
  // enable.
  if (carSelection.get() == nullptr) {
    const std::vector<VEXA_CarSelectionExample*> found = platform::FindObjectsOfType<VEXA_CarSelectionExample>();
    if (!found.empty()) carSelection = platform::Ref<VEXA_CarSelectionExample>(found.front());
  }
  VEXA_CarSelectionExample* selection = carSelection.get();
  if (selection == nullptr) {
    platform::Debug::LogWarning("VEXA_UI_VehicleSelectionLoading on '" + gameObject().name() +
                                    "' found no VEXA_CarSelectionExample in the scene. The loading panel will stay "
                                    "hidden.",
                                this);
    return;
  }
  selection->onWarmUpCompleted.Subscribe(this, &VEXA_UI_VehicleSelectionLoading::HandleWarmUpCompleted);
  subscribed = true;
}

void VEXA_UI_VehicleSelectionLoading::OnDisable() {
  // The flag alone is not enough: the selection component may be gone by now, and then there is
  // nothing to unsubscribe from.
  if (subscribed)
    if (VEXA_CarSelectionExample* selection = carSelection.get())
      selection->onWarmUpCompleted.Unsubscribe(this, &VEXA_UI_VehicleSelectionLoading::HandleWarmUpCompleted);
  subscribed = false;
}

std::string VEXA_UI_VehicleSelectionLoading::Label(float progress) const {
  std::string label = labelFormat;
  const std::string::size_type at = label.find("{0}");
  // Replaces the first {0} and leaves a format without one as it is. A progress of 0.125 gives
  // 12.5 and so the text 12.
  if (at != std::string::npos) label.replace(at, 3, ui_format::Whole(static_cast<double>(progress) * 100.0));
  return label;
}

void VEXA_UI_VehicleSelectionLoading::Update() {
  const VEXA_CarSelectionExample* selection = carSelection.get();
  if (selection == nullptr) return;
  const bool warming = selection->IsWarmingUp();
  // SetActive is called just when the state differs, not every frame.
  if (platform::GameObject* panel = loadingPanel.get())
    if (panel->activeSelf() != warming) panel->SetActive(warming);
  if (!warming) return;
  const float progress = selection->WarmUpProgress();
  if (platform::Image* fill = progressFill.get()) fill->fillAmount = progress;
  if (platform::Text* label = progressLabel.get()) label->text = Label(progress);
}

void VEXA_UI_VehicleSelectionLoading::HandleWarmUpCompleted() {
  if (platform::GameObject* panel = loadingPanel.get()) panel->SetActive(false);
  onLoadingFinished.Invoke();
}

}  // namespace QuorvaneGames
