#pragma once
// Shared by the damage probe's suites: the budget checks a run records
// first, the mechanics, solver and integration sections' checks, each in
// run order, and reading the checks a run recorded.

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

// The deformation-solver section's checks on a vehicle with a crash lane and
// detachable parts, in run order.
inline const std::vector<std::string> kDamageProbeSolverChecks = {
    "xpbd-legacy-liveness",
    "xpbd-sleep-reached",
    "xpbd-dent-persists",
    "xpbd-plasticity-survives-sleep",
    "xpbd-hidden-mesh-unmutated",
    "xpbd-foldover-bounded",
    "xpbd-seam-separation-bounded",
    "xpbd-repair-instant-same-frame",
    "xpbd-saveload-rebind",
    "xpbd-load-writes-mesh",
    "xpbd-repair-preempted-by-damage",
    "xpbd-repair-springback-settles",
    "xpbd-reenable-same-frame",
    "xpbd-reenable-topology-retained",
    "xpbd-reenable-dent-preserved",
    "xpbd-reenable-absorbs-legacy-dent",
    "xpbd-reenable-dents-after-rebind",
    "xpbd-reenable-params-force-rebuild",
    "xpbd-reenable-frozen-falls-back",
};

// The budget integration section's checks, in run order.
inline const std::vector<std::string> kDamageProbeIntegrationChecks = {
    "budget-idle-vehicle-is-full",
    "budget-player-never-degraded",
    "budget-demotes-non-exempt-vehicle-to-softened",
    "budget-softened-suppresses-normals-stagger",
    "budget-recompute-demotes-to-legacy",
    "budget-repair-floors-at-softened",
    "budget-recompute-allocation-free",
    "budget-fit-ignores-throttled-samples",
    "budget-fit-accepts-full-samples",
    "budget-fit-holds-seed-on-degenerate-window",
};

// The stand-down section's checks with the probe's wall, in run order.
inline const std::vector<std::string> kDamageProbeStandDownChecks = {
    "budget-t2-solver-stands-down",
    "budget-t2-islands-baked-and-asleep",
    "budget-t2-mesh-state-preserved",
    "budget-t2-islands-retained",
    "budget-t2-solve-actually-stops",
    "budget-t2-promotes-back-to-full",
    "budget-t2-promotion-rebinds-not-resumes",
    "budget-t2-dent-survives-round-trip",
    "budget-t2-legacy-dent-lands-while-stood-down",
};

// The budget sections' checks, which every run records before its set-up.
inline const std::vector<std::string> kDamageProbeBudgetChecks = {
    "budget-under-budget-all-full",
    "budget-demotes-lowest-score-first",
    "budget-exempt-pinned-full",
    "budget-exempt-overrun-reported",
    "budget-settled-never-demoted",
    "budget-promote-requires-dwell",
    "budget-promotes-after-dwell",
    "budget-promotes-one-rung-at-a-time",
    "budget-charges-fixed-overhead",
    "budget-settled-costs-nothing-not-even-overhead",
    "budget-exempt-promotes-straight-to-full",
    "budget-settled-promotes-straight-to-full",
    "budget-exempt-dormant-routes-via-legacy",
    "budget-promotes-out-of-a-fully-demoted-scene",
    "budget-settled-legacy-stays-legacy",
    "budget-settled-legacy-exits-on-dwell",
    "budget-settled-legacy-exit-needs-headroom",
    "budget-settled-dormant-has-no-exit",
    "budget-settled-legacy-exit-throttled",
    "budget-settled-legacy-exit-serialises",
    "budget-register-is-idempotent",
    "budget-recompute-assigns-tier",
    "budget-tick-idempotent-within-step",
    "budget-deregister-clears-tier-entry",
    "budget-tick-runs-on-new-step",
    "budget-prunes-destroyed-solver",
    "budget-override-round-trip",
    "budget-build-rate-capped",
    "budget-build-rate-first-claimant-served",
};

// The recorded checks' names, in order; with `failedOnly`, those that failed.
inline std::vector<std::string> DamageProbeCheckNames(const QuorvaneGames::VEXA_DamageProbe& probe,
                                                      bool failedOnly = false) {
  std::vector<std::string> names;
  for (const auto& check : probe.results)
    if (!failedOnly || !check.pass) names.push_back(check.name);
  return names;
}

// The first recorded check of that name, or nullptr.
inline const QuorvaneGames::VEXA_DamageProbe::CheckResult* FindDamageProbeCheck(
    const QuorvaneGames::VEXA_DamageProbe& probe, const std::string& name) {
  for (const auto& check : probe.results)
    if (check.name == name) return &check;
  return nullptr;
}

}  // namespace probes_test
