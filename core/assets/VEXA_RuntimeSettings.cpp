#include "vexa/core/assets/VEXA_RuntimeSettings.h"

#include <string>

#include "vexa/core/assets/VEXA_ChangableWheels.h"
#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/storage/resources.h"

namespace QuorvaneGames {

namespace {

platform::Ref<VEXA_Settings> g_settings;
platform::Ref<VEXA_GroundMaterials> g_groundMaterials;
platform::Ref<VEXA_ChangableWheels> g_changableWheels;
// Whether the missing stored asset was reported, per asset, since the last reset.
bool g_reportedMissing[3] = {false, false, false};

const bool g_runtimeSettingsResets = platform::StaticResets::Register(&VEXA_RuntimeSettings::ResetClones);

// The copy while present; else a copy of the stored asset, owned by the
// resource store. Without a stored asset there is nothing to copy: that is
// reported once and nullptr returned.
template <class T>
T* CopyOnce(platform::Ref<T>& copy, T* stored, int slot) {
  if (T* present = copy.get()) return present;
  if (stored == nullptr) {
    if (!g_reportedMissing[slot]) {
      g_reportedMissing[slot] = true;
      platform::Debug::LogError("VEXA_RuntimeSettings: the asset '" + std::string(T::StaticType().name) +
                                "' is missing from the resources; no runtime copy can be made.");
    }
    return nullptr;
  }
  T* made = platform::InstantiateAsset(*stored);
  copy = platform::Ref<T>(made);
  return made;
}

template <class T>
void Drop(platform::Ref<T>& copy) {
  if (T* present = copy.get())
    if (platform::ResourceStore* store = platform::ResourceStore::Current()) store->Release(present);
  copy.Reset();
}

}  // namespace

VEXA_Settings* VEXA_RuntimeSettings::VEXASettingsInstance() {
  return CopyOnce(g_settings, VEXA_Settings::Instance(), 0);
}

bool VEXA_RuntimeSettings::VerboseLog() {
  const VEXA_Settings* settings = VEXASettingsInstance();
  return settings != nullptr && settings->verboseLog;
}

VEXA_GroundMaterials* VEXA_RuntimeSettings::VEXAGroundMaterialsInstance() {
  return CopyOnce(g_groundMaterials, VEXA_GroundMaterials::Instance(), 1);
}

VEXA_ChangableWheels* VEXA_RuntimeSettings::VEXAChangableWheelsInstance() {
  return CopyOnce(g_changableWheels, VEXA_ChangableWheels::Instance(), 2);
}

void VEXA_RuntimeSettings::Clear() {
  (void)g_runtimeSettingsResets;
  Drop(g_settings);
  Drop(g_groundMaterials);
  Drop(g_changableWheels);
}

void VEXA_RuntimeSettings::ResetClones() {
  Clear();
  for (bool& reported : g_reportedMissing) reported = false;
}

}  // namespace QuorvaneGames
