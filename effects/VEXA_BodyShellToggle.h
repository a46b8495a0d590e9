#pragma once
// VEXA_BodyShellToggle: shows and hides a vehicle's body shell so its
// mechanical parts can be seen. Declared with the one operation the
// dashboard's rig-view button calls; it changes nothing yet.

#include "platform/scene/component.h"

namespace QuorvaneGames {

class VEXA_BodyShellToggle : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_BodyShellToggle, platform::Behaviour, "QuorvaneGames.VEXA_BodyShellToggle", 0)

 public:
  VEXA_BodyShellToggle() = default;
  VEXA_BodyShellToggle(const VEXA_BodyShellToggle&) = default;

  // Flips the shell's visibility (for now only counted).
  void ToggleShell() { ++toggles_; }
  int toggleCount() const { return toggles_; }

 private:
  int toggles_ = 0;
};

}  // namespace QuorvaneGames
