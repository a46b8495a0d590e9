// The replay ring buffer: sizing, the frame range, cuts, the event ring,
// clearing and truncation, and the asserted record indices.
#include <gtest/gtest.h>

#include "vexa/platform/runtime/time.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using QuorvaneGames::VEXA_ReplayBuffer;
using QuorvaneGames::VEXA_ReplayEvent;
using ReplayBufferTest = platform_test::RuntimeTest;

// Only the frame and the slot are set, since these two are what the tests use to tell events
// apart: the frame decides which events go with dropped frames, the slot marks the order of events
// within one frame.
VEXA_ReplayEvent EventAtFrame(std::int64_t frame, std::int32_t slot = 0) {
  VEXA_ReplayEvent e;
  e.frame = frame;
  e.slot = slot;
  return e;
}

TEST_F(ReplayBufferTest, ConstructorClampsCountsAndTakesThePhysicsStep) {
  // A step unlike the 0.02 used elsewhere shows where the value came from: the rows passing 0 and
  // NaN must end up with 0.0125, while the third row keeps its own 0.02.
  platform::Time::SetFixedDeltaTime(0.0125f);
  struct Case {
    int capacity, vehicles, wheels, props, events;
    float step;
    int wantCapacity, wantVehicles, wantWheels, wantProps, wantEvents;
    float wantStep;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0, 0, 0, -3, 0, 0.0f, 1, 1, 1, 0, 1, 0.0125f},
      {-5, -1, -2, 0, -7, nan, 1, 1, 1, 0, 1, 0.0125f},
      {3000, 8, 8, 32, 512, 0.02f, 3000, 8, 8, 32, 512, 0.02f},
  };
  for (const Case& c : cases) {
    VEXA_ReplayBuffer b(c.capacity, c.vehicles, c.wheels, c.props, c.events, c.step);
    EXPECT_EQ(b.CapacityFrames(), c.wantCapacity);
    EXPECT_EQ(b.MaxVehicles(), c.wantVehicles);
    EXPECT_EQ(b.MaxWheelsPerVehicle(), c.wantWheels);
    EXPECT_EQ(b.MaxProps(), c.wantProps);
    EXPECT_EQ(b.MaxEvents(), c.wantEvents);
    EXPECT_FLOAT_EQ(b.StepSeconds, c.wantStep);
    // The sizes are worked out from the clamped counts, not the requested ones. The first row
    // gives 124 + 20 + 0 + 1 + 64 = 209 bytes; the last has 3000 * 8 = 24000 vehicle slots and
    // comes to 9923768 bytes.
    const std::int64_t rows = c.wantCapacity, slots = rows * c.wantVehicles;
    EXPECT_EQ(b.ApproximateBytes,
              124 * slots + 20 * slots * c.wantWheels + 32 * rows * c.wantProps + rows + 64 * c.wantEvents);
  }
}

TEST(ReplayBufferEstimate, LargestSettingsAreComputedIn64Bits) {
  // 300 s at 0.001 s, 16 slots of 8 wheels, 128 props, 1024 events: past 2 GB.
  const std::int64_t bytes = VEXA_ReplayBuffer::EstimateBytes(300000, 16, 8, 128, 1024);
  // Each product would still fit in 32 bits, but the sum, 2592365536, does not, so the adding
  // itself has to be done in 64 bits.
  EXPECT_EQ(bytes, 124LL * 4800000 + 20LL * 4800000 * 8 + 32LL * 300000 * 128 + 300000 + 64 * 1024);
  EXPECT_GT(bytes, std::int64_t{1} << 31);
}

TEST_F(ReplayBufferTest, AnEmptyBufferContainsNoFrame) {
  VEXA_ReplayBuffer b(4, 1, 1, 0, 4, 0.02f);
  EXPECT_EQ(b.NewestFrame(), -1);
  EXPECT_EQ(b.OldestFrame(), 0);
  EXPECT_EQ(b.Count(), 0);
  // Frame -1 is tried because it equals what NewestFrame returns for an empty buffer; that marker
  // must not count as a stored frame.
  for (std::int64_t f : {-1, 0, 1}) {
    EXPECT_FALSE(b.Contains(f)) << f;
    EXPECT_FALSE(b.IsCut(f)) << f;
  }
}

TEST_F(ReplayBufferTest, AFullBufferDropsItsOldestFramesAndTheirEvents) {
  VEXA_ReplayBuffer b(3, 2, 1, 1, 8, 0.02f);
  for (int i = 0; i < 5; ++i) {
    const std::int64_t f = b.BeginFrame();
    EXPECT_EQ(f, i);
    b.Vehicle(f, 1).flags = 1;
    b.Prop(f, 0).present = 1;
    b.AddEvent(EventAtFrame(f));
  }
  EXPECT_EQ(b.OldestFrame(), 2);
  EXPECT_EQ(b.NewestFrame(), 4);
  EXPECT_EQ(b.Count(), 3);
  EXPECT_FALSE(b.Contains(1));
  EXPECT_TRUE(b.Contains(2));
  // The ring has room for eight events and got five, so the two missing ones left with their
  // frames and were not pushed out by newer events.
  EXPECT_EQ(b.EventCount(), 3) << "the events of frames 0 and 1 are gone";
  EXPECT_EQ(b.EventAt(0).frame, 2);
  EXPECT_EQ(b.Row(4), 1);
  // Opening a frame clears the presence of the row it reuses.
  const std::int64_t f = b.BeginFrame();
  // This is frame 5, which lands on row 5 mod 3 = 2. Frame 2 set both values there, and without
  // the reset its car and prop would show up in the new frame.
  EXPECT_EQ(b.Vehicle(f, 1).flags, 0);
  EXPECT_EQ(b.Prop(f, 0).present, 0);
}

TEST_F(ReplayBufferTest, TheEarliestRequestedFutureCutWins) {
  VEXA_ReplayBuffer b(16, 1, 1, 0, 4, 0.02f);
  for (int i = 0; i < 5; ++i) b.BeginFrame();
  ASSERT_EQ(b.NextFrame(), 5);
  b.MarkCut(7);
  b.MarkCut(6);
  b.MarkCut(9);
  // There is one pending cut, and a request replaces it only when it is earlier: 7 is stored, 6
  // takes its place, 9 is ignored.
  EXPECT_EQ(b.PendingCutFrame(), 6);
  for (int i = 0; i < 4; ++i) b.BeginFrame();  // frames 5 to 8
  EXPECT_FALSE(b.IsCut(5));
  EXPECT_TRUE(b.IsCut(6));
  EXPECT_FALSE(b.IsCut(7)) << "the later requests were replaced by the earlier one";
  EXPECT_EQ(b.PendingCutFrame(), -1);

  b.MarkCut(3);  // stored: cut at once
  EXPECT_TRUE(b.IsCut(3));
}

TEST_F(ReplayBufferTest, ACutOlderThanTheOldestFrameChangesNothing) {
  VEXA_ReplayBuffer b(2, 1, 1, 0, 4, 0.02f);
  for (int i = 0; i < 4; ++i) b.BeginFrame();
  // Frame 0 is gone, but it shares row 0 with the stored frame 2. Setting the flag by row without
  // a range check would cut frame 2.
  b.MarkCut(0);
  EXPECT_EQ(b.PendingCutFrame(), -1);
  EXPECT_FALSE(b.IsCut(2));
  EXPECT_FALSE(b.IsCut(3));
}

TEST_F(ReplayBufferTest, AFullEventRingKeepsTheNewestEvents) {
  VEXA_ReplayBuffer b(16, 1, 1, 0, 4, 0.02f);
  b.BeginFrame();
  for (int i = 1; i <= 5; ++i) b.AddEvent(EventAtFrame(0, i));
  ASSERT_EQ(b.EventCount(), 4);
  // Slots 1 to 5 went into four places, so slot 1 is lost and index 0 is the oldest one left, slot
  // 2.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.EventAt(i).slot, i + 2);
}

TEST_F(ReplayBufferTest, ClearKeepsTheNumberingAndCutsTheNextFrame) {
  VEXA_ReplayBuffer b(8, 1, 1, 0, 4, 0.02f);
  for (int i = 0; i < 3; ++i) b.BeginFrame();
  b.AddEvent(EventAtFrame(2));
  b.Clear();
  EXPECT_EQ(b.Count(), 0);
  EXPECT_EQ(b.EventCount(), 0);
  EXPECT_EQ(b.NewestFrame(), -1);
  EXPECT_EQ(b.BeginFrame(), 3);
  EXPECT_TRUE(b.IsCut(3));
  // Eight rows would have room for frames 0 to 3, so the capacity alone cannot give this answer:
  // clearing also has to move the lower end of the range up to the next number.
  EXPECT_EQ(b.OldestFrame(), 3);
}

TEST_F(ReplayBufferTest, TruncateAfterKeepsTheFramesAndEventsUpToIt) {
  VEXA_ReplayBuffer b(8, 1, 1, 0, 16, 0.02f);
  for (int i = 0; i < 8; ++i) {
    b.BeginFrame();
    b.AddEvent(EventAtFrame(i));
  }
  b.BeginFrame();  // frames 1..8 stored; events 1..7 left (frame 0's dropped)
  b.MarkCut(20);

  b.TruncateAfter(8);  // the newest frame: nothing
  EXPECT_EQ(b.NewestFrame(), 8);
  EXPECT_EQ(b.EventCount(), 7);

  b.TruncateAfter(5);
  EXPECT_EQ(b.NewestFrame(), 5);
  EXPECT_EQ(b.OldestFrame(), 1);
  EXPECT_EQ(b.Count(), 5);
  ASSERT_EQ(b.EventCount(), 5);
  // Events 6 and 7 went with their frames, so the last of the five left belongs to the kept frame
  // itself.
  EXPECT_EQ(b.EventAt(4).frame, 5);
  EXPECT_EQ(b.PendingCutFrame(), -1) << "a cut after the kept frame is dropped";
  EXPECT_EQ(b.BeginFrame(), 6) << "the numbers of the dropped frames are handed out again";

  b.TruncateAfter(b.OldestFrame() - 1);  // before the range: like Clear
  EXPECT_EQ(b.Count(), 0);
  EXPECT_EQ(b.EventCount(), 0);
  EXPECT_TRUE(b.IsCut(b.BeginFrame()));
}

TEST_F(ReplayBufferTest, RecordIndicesAreAddressedRowThenSlotThenWheel) {
  VEXA_ReplayBuffer b(3, 2, 4, 2, 4, 0.02f);
  for (int i = 0; i < 3; ++i) b.BeginFrame();
  b.Wheel(1, 1, 3).rpm = 42.0f;
  b.Vehicle(2, 0).engineRPM = 900.0f;
  b.Prop(0, 1).present = 1;
  // The frame is taken modulo the capacity, so frames 3, 4 and 5 reach rows 0, 1 and 2 although
  // they were never opened.
  EXPECT_FLOAT_EQ(b.Wheel(4, 1, 3).rpm, 42.0f) << "frame 4 names the row of frame 1";
  EXPECT_FLOAT_EQ(b.Vehicle(5, 0).engineRPM, 900.0f);
  EXPECT_FLOAT_EQ(b.Wheel(1, 1, 2).rpm, 0.0f);
  EXPECT_EQ(b.Prop(3, 1).present, 1);
}

#ifndef NDEBUG
TEST_F(ReplayBufferTest, IndicesOutOfRangeAreAsserted) {
  VEXA_ReplayBuffer b(3, 2, 2, 1, 4, 0.02f);
  b.BeginFrame();
  platform_test::ExpectAssertions expect;
  b.Vehicle(0, 2);
  // Wheel 2 of car 0 would be wheel 0 of car 1 in a flat array, still inside the storage. Each
  // index therefore has to be checked against its own limit, not just the final offset.
  b.Wheel(0, 0, 2);
  b.Wheel(0, -1, 0);
  b.Prop(0, 1);
  b.EventAt(0);  // no event stored
  EXPECT_EQ(expect.count(), 5u);
}
#endif

}  // namespace
