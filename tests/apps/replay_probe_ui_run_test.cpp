// The replay probe's panel entry on the ProbeTrack scene with its heads-up
// canvas: run to its end, every panel check passes in order; run to its end
// or cut short by disabling the probe, the settings copy's mobile switch, the
// director's auto-hide time, the automatic gearbox, the panel component and
// the log stream are as they were before.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPanel.h"
#include "tests/apps/probe_track_world.h"

namespace apps_test {
namespace {

using QuorvaneGames::VEXA_Gearbox;
using QuorvaneGames::VEXA_ReplayProbe;

// Plays the panel section twice, each time in a fresh world: once to its end and once cut off by
// disabling the probe. Known values are set on the gearbox, settings copy and director before
// RunUI, frames are pumped while the run is active, and the same values are read back afterwards.
// The recorded checks are then compared by name and order, so a missing, extra or swapped check
// fails even if every result passed.
TEST(ReplayProbeUIRun, ThePanelChecksPassInOrderAndTheSectionGivesEverythingBack) {
  struct Case {
    const char* what;
    bool cutShort;  // the probe is disabled while the indicator gate has the panel disabled
  };
  for (const Case c : {Case{"run to its end", false}, Case{"disabled in the middle", true}}) {
    SCOPED_TRACE(c.what);
    ProbeTrackWorld world;
    QuorvaneGames::VEXA_CarController* car = QuorvaneGames::VEXA_SceneManager::Existing()->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr);
    VEXA_Gearbox* gearbox = car->Gearbox().get();
    ASSERT_NE(gearbox, nullptr);
    // The section switches the gearbox to Manual while it runs, so starting from Automatic makes a
    // missed restore visible.
    gearbox->transmissionType = VEXA_Gearbox::TransmissionType::Automatic;
    auto* panel = platform::FindObjectOfType<QuorvaneGames::VEXA_UI_ReplayPanel>(false);
    ASSERT_NE(panel, nullptr);
    QuorvaneGames::VEXA_Settings* settings = QuorvaneGames::VEXA_RuntimeSettings::VEXASettingsInstance();
    settings->mobileControllerEnabled = false;
    auto* probe = platform::GameObject::Create("Replay Probe Host")->AddComponent<VEXA_ReplayProbe>();
    probe->EnsureDirector();
    QuorvaneGames::VEXA_ReplayDirector* director = QuorvaneGames::VEXA_ReplayDirector::Current();
    ASSERT_NE(director, nullptr);
    director->autoHideSeconds = 2.0f;

    probe->RunUI();
    bool cut = false;
    // The frame cap keeps a stalled run from hanging the test; if it is reached, RunActive is
    // still true and the expectation after the loop fails.
    for (int frame = 0; frame < 20000 && probe->RunActive(); ++frame) {
      world.runtime.Frame();
      // At this moment the gearbox is Manual and the panel is off, so the values read back later
      // prove that disabling the probe undid both.
      if (c.cutShort && probe->uiPanelDisabledByProbe) {
        EXPECT_EQ(gearbox->transmissionType, VEXA_Gearbox::TransmissionType::Manual);
        EXPECT_FALSE(panel->enabled());
        probe->SetEnabled(false);
        cut = true;
        break;
      }
    }
    // Without this, a cut case that never met its condition would run to the end unnoticed as a
    // second full run.
    EXPECT_EQ(cut, c.cutShort);
    EXPECT_FALSE(probe->RunActive());

    EXPECT_EQ(gearbox->transmissionType, VEXA_Gearbox::TransmissionType::Automatic);
    EXPECT_FALSE(settings->mobileControllerEnabled);
    EXPECT_EQ(director->autoHideSeconds, 2.0f);
    EXPECT_TRUE(panel->enabled());
    // The count is taken before the extra error is logged and delivered, so a listener still
    // attached would raise it above this value.
    const int errors = probe->uiLoggedErrors;
    platform::Debug::LogError("an error after the panel section");
    platform::Debug::DeliverPending();
    EXPECT_EQ(probe->uiLoggedErrors, errors);  // the section's listener is gone

    std::vector<std::string> names;
    for (const auto& r : probe->results) {
      names.push_back(r.name);
      EXPECT_TRUE(r.pass) << r.name << ": " << r.detail;
    }
    // These twelve are recorded before the indicator gate finishes, so both cases share them; the
    // full run adds two more, making fourteen.
    std::vector<std::string> expected = {"replay-ui-panel-visibility",
                                         "replay-ui-hud-hidden",
                                         "replay-ui-impact-markers-cut-ticks",
                                         "replay-ui-impact-markers",
                                         "replay-ui-scrub",
                                         "replay-ui-buttons",
                                         "replay-ui-mobile-layout-popup",
                                         "replay-ui-mobile-layout",
                                         "replay-ui-autohide-reveal",
                                         "replay-ui-hud-restored",
                                         "replay-ui-replay-key",
                                         "replay-ui-settings-button"};
    if (!c.cutShort) {
      expected.push_back("replay-ui-no-indicator-overlap");
      expected.push_back("replay-ui-no-console-errors");
      EXPECT_TRUE(probe->Finished());
    }
    EXPECT_EQ(names, expected);
    // Stops here on an empty list, since the next line reads element 0.
    ASSERT_FALSE(probe->metrics.empty());
    EXPECT_EQ(probe->metrics[0].name, "camera.drive");
  }
}

}  // namespace
}  // namespace apps_test
