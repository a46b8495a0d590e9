// The pill's animation, headless at 32 frames a second: the knob slides on
// real time at time scale 0 and then writes nothing, a swing allocates
// nothing, a state set while the pill was off screen shows at once, and a
// pill missing a part is left alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "vexa/featurelab/VEXA_FeatureLabPillVisual.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "tests/featurelab/featurelab_kit_fixture.h"

namespace {

using namespace platform;
using featurelab_test::ExpectNear;
using featurelab_test::KitTest;
using Pill = QuorvaneGames::VEXA_FeatureLabPillVisual;

class PillTest : public KitTest {
 protected:
  PillTest() {
    FrameRate::SetTargetFrameRate(32);  // late passes 1/32 s of real time apart
    toggle = Kit::Pill("Toggle", parent());
    track = Find<Image>(*toggle, "Track");
    knob = Find<Image>(*toggle, "Knob");
    visual = toggle->GetComponent<Pill>();
  }
  float KnobX() const { return knob->rectTransform()->anchoredPosition().x; }

  Toggle* toggle;
  Image* track;
  Image* knob;
  Pill* visual;
};

TEST_F(PillTest, SwitchedOnAtTimeScaleZeroTheKnobSlidesInAnEighthOfASecondThenNothingIsWritten) {
  ASSERT_TRUE(track && knob && visual);
  rt().Frame();
  EXPECT_FLOAT_EQ(KnobX(), -43) << "shown off at once";
  ExpectNear(knob->color, Pill::KnobOff, "knob off");
  ExpectNear(track->color, Pill::TrackOff, "track off");

  Time::SetTimeScale(0);
  toggle->SetIsOn(true);
  const float expected[] = {-38.3125f, -28, -17.6875f, -13};
  for (float x : expected) {
    rt().Frame();
    EXPECT_FLOAT_EQ(KnobX(), x);
    if (x == -28) {
      ExpectNear(knob->color, {0.775f, 0.524f, 0.31f, 1}, "knob half way");
      ExpectNear(track->color, {1, 0.739f, 0.5f, 0.21f}, "track half way");
    }
  }
  ExpectNear(knob->color, Kit::Accent, "knob on");
  ExpectNear(track->color, Pill::TrackOn, "track on");

  // At its target it leaves the knob and the colours as others left them.
  knob->rectTransform()->SetAnchoredPosition({5, 5});
  knob->color = Color::white();
  track->color = Color::white();
  rt().RunFrames(3);
  ExpectNear(knob->rectTransform()->anchoredPosition(), {5, 5}, "knob untouched");
  ExpectNear(knob->color, Color::white(), "knob colour untouched");
  ExpectNear(track->color, Color::white(), "track colour untouched");
}

TEST_F(PillTest, ASwingAllocatesNothing) {
  ASSERT_TRUE(track && knob && visual);
  rt().Frame();
  toggle->SetIsOnWithoutNotify(true);
  const std::uint64_t before = AllocationCounter::ThreadCount();
  for (int i = 0; i < 5; ++i) visual->LateUpdate();  // the frame's 1/32 s each: on after four
  EXPECT_EQ(AllocationCounter::ThreadCount(), before);
  EXPECT_FLOAT_EQ(KnobX(), -13);
}

TEST_F(PillTest, AStateSetWithoutItsEventWhileOffShowsAtOnceWhenEnabledWithoutSliding) {
  ASSERT_TRUE(track && knob && visual);
  const struct {
    const char* how;
    std::function<void(bool)> show;
  } rows[] = {
      {"object", [&](bool on) { toggle->gameObject().SetActive(on); }},
      {"visual", [&](bool on) { visual->SetEnabled(on); }},
  };
  bool state = false;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    rt().Frame();
    row.show(false);
    state = !state;
    toggle->SetIsOnWithoutNotify(state);
    rt().Frame();
    row.show(true);
    rt().Frame();
    EXPECT_FLOAT_EQ(KnobX(), state ? Pill::KnobXOn : Pill::KnobXOff);
    ExpectNear(knob->color, state ? Kit::Accent : Pill::KnobOff, "knob");
    ExpectNear(track->color, state ? Pill::TrackOn : Pill::TrackOff, "track");
  }
}

TEST_F(PillTest, APillMissingAPartIsLeftAlone) {
  ASSERT_TRUE(track && knob && visual);
  rt().Frame();
  Destroy(&track->gameObject());
  rt().Frame();
  toggle->SetIsOn(true);
  rt().RunFrames(8);
  EXPECT_FLOAT_EQ(KnobX(), -43);
  ExpectNear(knob->color, Pill::KnobOff, "knob");
}

}  // namespace
