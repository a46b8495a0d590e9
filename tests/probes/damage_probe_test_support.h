#pragma once
// Shared by the damage probe's suites: the mechanics section's checks in run
// order, and reading a run's check records by name.

#include <string>
#include <vector>

#include "vexa/probes/VEXA_DamageProbe.h"

namespace probes_test {

inline const std::vector<std::string> kDamageMechanicsChecks = {
    "mech-deflation-no-standstill-brake",
    "mech-torque-drops",
    "mech-steer-bias",
    "mech-leak-triggers",
    "mech-inflate-sticks-while-bent",
    "mech-fire-ignites",
    "mech-fire-kills-engine",
    "mech-fire-blocks-ignition",
    "mech-fire-blocks-immediate-start",
    "mech-fire-blocks-set-engine",
    "mech-fire-stays-stopped",
    "mech-fire-extinguishes-on-health-restore",
    "mech-fire-blocks-start-after-off-burn",
    "mech-repair-restores",
    "mech-repaired-engine-can-start",
};

// The names of the probe's check records, in the order recorded.
inline std::vector<std::string> DamageProbeCheckNames(const QuorvaneGames::VEXA_DamageProbe& probe) {
  std::vector<std::string> names;
  for (const auto& check : probe.results) names.push_back(check.name);
  return names;
}

// The first record named `name`, or none.
inline const QuorvaneGames::VEXA_DamageProbe::CheckResult* FindDamageProbeCheck(
    const QuorvaneGames::VEXA_DamageProbe& probe, const std::string& name) {
  for (const auto& check : probe.results)
    if (check.name == name) return &check;
  return nullptr;
}

}  // namespace probes_test
