/*
 * Requests reflection probe captures and steps the runtime frame by frame to find when their ids
 * read as finished, then checks that quality settings do not outlive a runtime. Captures advance
 * only with the frames run here, so the frame counts are exact.
 */
#include <gtest/gtest.h>

#include "vexa/platform/render/reflection_probe.h"
#include "vexa/platform/runtime/time.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::ReflectionProbe;
using platform::ReflectionProbeTimeSlicingMode;

class ReflectionProbeTest : public platform_test::RuntimeTest {};

// A capture takes 1, 9 or 14 frames by its time slicing, counted from the
// frame that asked for it; a newer capture leaves the older one done.
TEST_F(ReflectionProbeTest, CapturesFinishAfterTheFramesOfTheirSlicing) {
  const std::pair<ReflectionProbeTimeSlicingMode, int> cases[] = {
      {ReflectionProbeTimeSlicingMode::NoTimeSlicing, 1},
      {ReflectionProbeTimeSlicingMode::AllFacesAtOnce, 9},
      {ReflectionProbeTimeSlicingMode::IndividualFaces, 14}};
  auto* probe = platform::GameObject::Create("Probe")->AddComponent<ReflectionProbe>();
  for (const auto& [slicing, frames] : cases) {
    probe->SetTimeSlicingMode(slicing);
    const int id = probe->RenderProbe();
    // Stops one frame short to pin the exact frame: with 14, the capture is still open after 13
    // frames and done after one more. With 1, no frame runs before the first check.
    rt().RunFrames(frames - 1);
    EXPECT_FALSE(probe->IsFinishedRendering(id)) << frames;
    rt().RunFrames(1);
    EXPECT_TRUE(probe->IsFinishedRendering(id)) << frames;
  }
  const int older = probe->RenderProbe();
  const int newer = probe->RenderProbe();
  EXPECT_TRUE(probe->IsFinishedRendering(older));
  EXPECT_FALSE(probe->IsFinishedRendering(newer));
  EXPECT_FALSE(probe->IsFinishedRendering(-1));
  EXPECT_FALSE(probe->IsFinishedRendering(newer + 1));
}

TEST_F(ReflectionProbeTest, QualitySettingsGoBackToTheirDefaultsWithANewRuntime) {
  platform::QualitySettings::SetRealtimeReflectionProbes(false);
  platform::QualitySettings::SetRenderPipelineName("Custom");
  // The old runtime is destroyed before the new one is built; assigning directly would have both
  // alive at once.
  runtime_.reset();
  runtime_ = std::make_unique<platform::Runtime>();
  EXPECT_TRUE(platform::QualitySettings::realtimeReflectionProbes());
  EXPECT_STREQ(platform::QualitySettings::renderPipelineName(), "");
}

}  // namespace
