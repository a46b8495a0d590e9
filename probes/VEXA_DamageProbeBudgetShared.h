#pragma once
// Pieces the damage probe's budget sections share: tier names, the scene
// manager whose player slot they empty, and what they give back however they
// end. Internal to the probe's sources.

#include <string>
#include <vector>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DeformationBudget.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/probes/VEXA_DamageProbe.h"

namespace QuorvaneGames {

inline const char* DamageProbeTierName(VEXA_DeformationTier tier) {
  switch (tier) {
    case VEXA_DeformationTier::Full: return "Full";
    case VEXA_DeformationTier::Softened: return "Softened";
    case VEXA_DeformationTier::Legacy: return "Legacy";
    case VEXA_DeformationTier::Dormant: return "Dormant";
  }
  return "Unknown";
}

inline std::string DamageProbeTierText(const VEXA_DeformationSolver* solver) {
  if (solver == nullptr) return "none (no solver)";
  return std::string(DamageProbeTierName(solver->CurrentTier())) + " (" + solver->TierReason() + ")";
}

// The first scene manager, inactive objects included.
inline VEXA_SceneManager* DamageProbeFindManager() {
  const std::vector<VEXA_SceneManager*> found = platform::FindObjectsOfType<VEXA_SceneManager>(true);
  return found.empty() ? nullptr : found.front();
}

// What a budget section gives back however it ends (normal end, an
// exception, or the routine destroyed when the probe is disabled): the
// player slot, then, for the memory pass, the player camera, and the
// overrides the section set.
class DamageProbeBudgetGiveBack {
 public:
  DamageProbeBudgetGiveBack(VEXA_DamageProbe& probe, bool memoryPass) : probe_(&probe), memoryPass_(memoryPass) {}
  DamageProbeBudgetGiveBack(const DamageProbeBudgetGiveBack&) = delete;
  DamageProbeBudgetGiveBack& operator=(const DamageProbeBudgetGiveBack&) = delete;
  ~DamageProbeBudgetGiveBack() { Run(); }

  void Arm(VEXA_SceneManager* manager) {
    manager_ = manager;
    player_ = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
    armed_ = true;
  }
  void ClearPlayerSlot() const {
    if (VEXA_SceneManager* manager = manager_.get()) manager->activePlayerVehicle = nullptr;
  }
  void Run() noexcept {
    if (!armed_) return;
    armed_ = false;
    if (VEXA_SceneManager* manager = manager_.get()) manager->activePlayerVehicle = player_;
    if (memoryPass_) {
      if (VEXA_DamageProbe* probe = probe_.get()) {
        if (VEXA_Camera* camera = probe->budgetCameraUnderTest.get(); camera != nullptr && probe->budgetCameraDisabledByUs)
          camera->SetEnabled(true);
        probe->budgetCameraUnderTest = nullptr;
        probe->budgetCameraDisabledByUs = false;
      }
      VEXA_DeformationBudget::SetMemoryCapOverride(-1.0f);
    }
    VEXA_DeformationBudget::SetBudgetOverride(-1.0f);
  }

 private:
  platform::Ref<VEXA_DamageProbe> probe_;
  bool memoryPass_;
  platform::Ref<VEXA_SceneManager> manager_;
  platform::Ref<VEXA_CarController> player_;
  bool armed_ = false;
};

}  // namespace QuorvaneGames
