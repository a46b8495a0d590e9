// The replay probe's clip gates and the clip operations they share, on the
// shared test vehicle: both file gates after a short recorded drive and the
// clean-up after them; the buffer comparison against doctored clips; the
// field differences and the book-keeping of clip paths; the synthetic clip
// as the clip fuzz target's seed; the sampling of played clips and the
// restore sample; the clip copies, the log counter and the damage measures.

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_PrototypeContent.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayClip.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/probes/replay_probe_clip_test_support.h"
#include "tests/probes/replay_probe_report_checks.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace {

namespace fs = std::filesystem;
using platform::Vector3;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ReplayBuffer;
using QuorvaneGames::VEXA_ReplayClip;
using QuorvaneGames::VEXA_ReplayClipIO;
using QuorvaneGames::VEXA_ReplayDirector;
using QuorvaneGames::VEXA_ReplayEvent;
using QuorvaneGames::VEXA_ReplayProbe;
using replay_probe_test::ReplayProbeClipTest;

// Tests how the probe proves that a saved clip equals what was recorded. The first test drives a
// car, runs both file gates and checks the clean-up in the clip folder on disk. The rest work on
// data built in memory: a small buffer with its matching clip, which is then damaged in one way at
// a time, and the synthetic clip, which serves both the field comparison and the stored fuzz
// seeds. Tests that touch files share the one clip folder, so each sets up the contents it relies
// on.
class ReplayProbeClipGatesTest : public ReplayProbeClipTest {
 protected:
  static const VEXA_ReplayProbe::CheckResult* Find(const VEXA_ReplayProbe& probe, const std::string& name) {
    return replay_probe_test::FindCheck(probe, name);
  }
  static std::string MetricValue(const VEXA_ReplayProbe& probe, const std::string& name) {
    return replay_probe_test::MetricValue(probe, name);
  }
  static int ProbeFilesInClipFolder() {
    int n = 0;
    // With an error code the iterator of a folder that does not exist is simply at its end, so the
    // count is 0 and nothing is thrown. The test needs this, because the clean-up may have removed
    // the folder.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(VEXA_ReplayClipIO::Folder(), ec))
      n += entry.path().filename().string().starts_with("VEXA_ReplayProbe") ? 1 : 0;
    return n;
  }
};

TEST_F(ReplayProbeClipGatesTest, BothGatesPassAfterARecordedDriveAndTheCleanUpLeavesNoProbeFile) {
  const struct {
    const char* what;
    bool folderExisted;
  } cases[] = {{"a clip folder the probe creates", false}, {"a clip folder that existed before", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = VEXA_ReplayClipIO::Folder();
    std::error_code ec;
    // Both cases start from no folder at all, whatever earlier tests left in it. The error code
    // keeps a folder that is already gone from throwing.
    fs::remove_all(folder, ec);
    if (c.folderExisted) {
      ASSERT_TRUE(platform::Files::CreateDirectory(folder).ok());
    }
    VEXA_CarController* car = Player();
    VEXA_ReplayProbe* probe = DrivenProbe(car);
    // The gates are called directly, so the test sets this flag itself. It has to be read before
    // the first gate, which creates the folder when it saves. The clean-up removes the emptied
    // folder only if the flag is true.
    probe->clipFolderCreatedByProbe = !platform::Files::DirectoryExists(folder);
    probe->RunClipRoundTripGate();
    probe->RunClipIOGate();
    const auto* roundTrip = Find(*probe, "replay-clip-roundtrip");
    const auto* io = Find(*probe, "replay-clip-io");
    ASSERT_NE(roundTrip, nullptr);
    ASSERT_NE(io, nullptr);
    EXPECT_TRUE(roundTrip->pass) << roundTrip->detail;
    EXPECT_TRUE(io->pass) << io->detail;
    EXPECT_NE(roundTrip->detail.find("framesCompared="), std::string::npos);
    EXPECT_NE(io->detail.find("sanitized='VEXA_ReplayProbe io_test__'"), std::string::npos) << io->detail;

    probe->RestoreAll();
    EXPECT_EQ(ProbeFilesInClipFolder(), 0);
    EXPECT_TRUE(probe->probeClipFiles.empty());
    // Five files of the round trip, two clips and a text file of the I/O gate,
    // which deleted its second clip and the text file itself.
    EXPECT_EQ(MetricValue(*probe, "clip.cleanup"),
              std::string("8 probe clip files: deleted 6, already deleted by a gate 2, left behind 0; "
                          "emptyFolderRemoved=") +
                  (c.folderExisted ? "False" : "True"));
    // A folder that was there before the run belongs to the user and must stay, even when the
    // clean-up has emptied it.
    EXPECT_EQ(platform::Files::DirectoryExists(folder), c.folderExisted);
    platform::Destroy(&probe->gameObject());
    platform::Destroy(&car->gameObject());
    // Lets a frame pass after the destruction, so that the next case builds its car and probe in a
    // scene without the old ones.
    rt().Frame();
  }
}

// A two-slot buffer of frames 0 ... 9: slot 0 (the car) recorded from frame
// 3, slot 1 throughout; impacts of the car at frames 4 and 7 (the second
// with a damage snapshot) and of the other car at frame 5. The clip holds
// frames 2 ... 9 with the other car as vehicle 0 and the car as vehicle 1.
struct ClipGatesBufferFixture {
  // Clip frame k is buffer frame k + 2. The car's first recorded frame, 3, is therefore clip frame
  // 1, and clip frame 0 is the one frame in which the clip has to show the car as absent.
  static constexpr std::int64_t kFirst = 3, kStart = 2;
  VEXA_ReplayBuffer buffer{16, 2, 8, 0, 8, 0.02f};
  VEXA_ReplayClip clip;

  ClipGatesBufferFixture() {
    for (int f = 0; f < 10; ++f) {
      const std::int64_t frame = buffer.BeginFrame();
      for (int slot = 0; slot < 2; ++slot) {
        auto& record = buffer.Vehicle(frame, slot);
        record = {};
        // The frame number in x and the slot in y make every row different, so a comparison that
        // picks the wrong frame or swaps the vehicles cannot match by accident.
        record.position = {static_cast<float>(frame), static_cast<float>(slot), 0.5f};
        record.rotation = platform::Quaternion::identity();
        record.gear = static_cast<std::int8_t>(slot);
        // The condition covers the whole "or": slot 1 is present in all ten frames, slot 0 only
        // from frame 3. Its rows for frames 0 to 2 are written too, but with the flag at 0.
        record.flags = slot == 1 || frame >= kFirst ? 1 : 0;
      }
    }
    const auto impact = [](std::int64_t frame, int slot, std::int32_t snapshot) {
      VEXA_ReplayEvent e;
      e.frame = frame;
      e.slot = slot;
      // The impulse carries the frame number, which tells the three events apart by content as
      // well as by position.
      e.localImpulse = {0.0f, 0.0f, static_cast<float>(frame)};
      e.filterFlags = VEXA_ReplayEvent::FilterDamage;
      e.snapshotId = snapshot;
      return e;
    };
    buffer.AddEvent(impact(4, 0, -1));
    buffer.AddEvent(impact(5, 1, -1));
    buffer.AddEvent(impact(7, 0, 5));

    clip.frameCount = 8;
    clip.fixedDeltaTime = 0.02f;
    clip.vehicleNames = {"Other", "Car"};
    // Rows are stored frame by frame with both vehicles side by side, so row 2k + v belongs to
    // vehicle v in clip frame k. Row 1 is the car in clip frame 0, and row 9 is the car in clip
    // frame 4. The doctored clips below rely on this.
    for (std::int64_t k = 0; k < clip.frameCount; ++k)
      for (int v = 0; v < 2; ++v) {
        // The clip lists the vehicles in the opposite order to the buffer's slots, so a comparison
        // that took one index for the other would read the wrong car.
        const int slot = v == 0 ? 1 : 0;
        auto record = buffer.Vehicle(kStart + k, slot);
        if (kStart + k < kFirst && slot == 0) record.flags = 0;
        clip.vehicleFrames.push_back(record);
      }
    for (std::int32_t i = 0; i < buffer.EventCount(); ++i) {
      VEXA_ReplayEvent e = buffer.EventAt(i);
      e.frame -= kStart;
      e.slot = e.slot == 0 ? 1 : 0;
      // The flag is derived from the snapshot id and so must be set before the id is cleared on
      // the next line. The event at buffer frame 7 with snapshot 5 becomes clip frame 5, vehicle
      // 1, flagged as damaging, with id -1.
      if (e.snapshotId >= 0) e.filterFlags |= VEXA_ReplayClip::ImpactFlagDamaging;
      e.snapshotId = -1;
      clip.events.push_back(e);
    }
  }
  // Compares clip vehicle 1 with buffer slot 0, which are both the car, from its first recorded
  // frame on.
  VEXA_ReplayProbe::ClipBufferComparison Compare(const VEXA_ReplayClip& c) {
    return VEXA_ReplayProbe::CompareClipWithBuffer(c, 1, buffer, 0, kFirst);
  }
};

TEST(ReplayProbeClipBufferComparison, DoctoredClipsAreCaughtAndAnotherVehiclesEventIsSkipped) {
  ClipGatesBufferFixture fixture;
  const auto good = fixture.Compare(fixture.clip);
  // Buffer frames 3 to 9 make 7 compared frames. Clip frame 0 lies before the car's first frame
  // and is checked only for being marked absent.
  EXPECT_EQ(good.framesCompared, 7);
  EXPECT_EQ(good.mismatches + good.absentMarkedPresent + good.eventMismatches, 0) << good.first;
  // The buffer holds three events, but the one at frame 5 belongs to the other car and is left
  // out.
  EXPECT_EQ(good.bufferEvents, 2);
  EXPECT_EQ(good.damaging, 1);
  // The car's second event carries the damaging flag and no snapshot id.
  EXPECT_EQ(fixture.clip.events[2].filterFlags, VEXA_ReplayEvent::FilterDamage | VEXA_ReplayClip::ImpactFlagDamaging);
  EXPECT_EQ(fixture.clip.events[2].snapshotId, -1);

  // Each row breaks one rule of the clip and names the counter that must notice it. Adding 2 to
  // the event frames undoes the shift to clip time. The moved row 9 is the car in clip frame 4,
  // hence the text "frame 4 position".
  const struct {
    const char* what;
    void (*doctor)(VEXA_ReplayClip&);
    int mismatches, absentMarkedPresent;
    bool eventMismatch;
    const char* first;  // a piece of the first difference
  } cases[] = {
      {"event frames left absolute", [](VEXA_ReplayClip& c) { for (auto& e : c.events) e.frame += 2; }, 0, 0, true,
       "frame"},
      {"frames before the slot's first frame marked present", [](VEXA_ReplayClip& c) { c.vehicleFrames[1].flags = 1; },
       0, 1, false, ""},
      {"the damaging flag dropped", [](VEXA_ReplayClip& c) { c.events[2].filterFlags = 1; }, 0, 0, true,
       "filterFlags"},
      {"the snapshot id kept", [](VEXA_ReplayClip& c) { c.events[2].snapshotId = 5; }, 0, 0, true, "snapshotId -1!=5"},
      {"one row moved", [](VEXA_ReplayClip& c) { c.vehicleFrames[9].position.x += 1.0f; }, 1, 0, false,
       "frame 4 position"},
      {"the car's first impact dropped", [](VEXA_ReplayClip& c) { c.events.erase(c.events.begin()); }, 0, 0, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each row, so that one kind of damage never carries over into the next.
    VEXA_ReplayClip doctored = fixture.clip;
    c.doctor(doctored);
    const auto r = fixture.Compare(doctored);
    EXPECT_EQ(r.mismatches, c.mismatches);
    EXPECT_EQ(r.absentMarkedPresent, c.absentMarkedPresent);
    // Only whether events differ is checked, not how many differences are counted, since one
    // dropped event can put the later ones out of step as well.
    EXPECT_EQ(r.eventMismatches > 0, c.eventMismatch);
    EXPECT_NE(r.first.find(c.first), std::string::npos) << r.first;
  }
}

TEST_F(ReplayProbeClipGatesTest, DifferencesAndBookKeeping) {
  using P = VEXA_ReplayProbe;
  const auto synthetic = P::SyntheticClip();
  std::string invalid;
  EXPECT_TRUE(VEXA_ReplayClipIO::Validate(synthetic.get(), invalid)) << invalid;
  std::set<std::uint32_t> seen;
  // Values that are neither zero nor repeated let the synthetic clip expose a field that was never
  // stored, which would come back as zero, and two fields that were swapped. The set compares bit
  // patterns, so equality is exact.
  for (int k = 1; k <= 407; ++k) {
    const float value = P::Synth(k);
    EXPECT_NE(value, 0.0f) << k;
    EXPECT_TRUE(seen.insert(std::bit_cast<std::uint32_t>(value)).second) << k;
  }

  // The expected text is compared as a whole. With both the scene name and the frame count
  // changed, only "sceneName" may come back, so the comparison stops at the first difference. The
  // row with -0.0 demands a comparison by bits, because the two zeros are equal as floats.
  const struct {
    const char* what;
    void (*change)(VEXA_ReplayClip&);
    const char* diff;
  } diffs[] = {
      {"nothing", [](VEXA_ReplayClip&) {}, ""},
      {"scene name and frame count", [](VEXA_ReplayClip& c) { c.sceneName = std::string(1, 'x'); c.frameCount = 4; }, "sceneName"},
      {"event 1's snapshot id", [](VEXA_ReplayClip& c) { c.events[1].snapshotId = 3; }, "events[1].snapshotId 3!=-1"},
      {"no prop table", [](VEXA_ReplayClip& c) { c.propPaths.clear(); }, "propPaths"},
      {"a -0.0 made +0.0", [](VEXA_ReplayClip& c) { c.vehicleFrames[1].velocity.x = 0.0f; },
       "vehicleFrames[1].velocity"},
      {"a wheel's flags", [](VEXA_ReplayClip& c) { c.wheelFrames[47].flags = 0; }, "wheelFrames[47].flags"},
  };
  for (const auto& c : diffs) {
    SCOPED_TRACE(c.what);
    auto other = P::SyntheticClip();
    c.change(*other);
    // The changed clip goes first, so in "3!=-1" the 3 is the altered value and -1 the synthetic
    // clip's own.
    EXPECT_EQ(P::ClipDiff(other.get(), synthetic.get()), c.diff);
  }
  EXPECT_EQ(P::ClipDiff(nullptr, synthetic.get()), "null clip");

  const std::vector<std::uint8_t> empty, other{1};
  EXPECT_TRUE(P::BytesEqual(&empty, &empty));
  // A null array is not the same as an empty one. A clip that failed to produce bytes must not
  // count as equal to one with no content.
  EXPECT_FALSE(P::BytesEqual(nullptr, &empty));
  EXPECT_FALSE(P::BytesEqual(&empty, &other));

  // Paths: a taken name and its " (2)" make the next free one " (3)", and nothing is written.
  const fs::path folder = VEXA_ReplayClipIO::Folder();
  ASSERT_TRUE(platform::Files::CreateDirectory(folder).ok());
  for (const char* name : {"VEXA_ReplayProbe case.vexareplay", "VEXA_ReplayProbe case (2).vexareplay"})
    ASSERT_TRUE(platform::Files::WriteAllText(folder / name, "x").ok());
  const std::string third = P::ProbeClipPath("VEXA_ReplayProbe case");
  EXPECT_EQ(fs::path(third), folder / "VEXA_ReplayProbe case (3).vexareplay");
  EXPECT_FALSE(fs::exists(third));

  // IndexOfPath: another letter case, and a relative path resolving to the same file.
  std::string upper = third;
  // The cast matters because toupper is undefined for negative values, which a plain char can hold
  // when a path contains characters beyond ASCII.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The path is made relative to the current directory, so it finds its entry only if IndexOfPath
  // resolves both sides before comparing.
  const std::string relative = fs::relative(third, fs::current_path()).string();
  const std::vector<std::string> listed = {"", (folder / "other.vexareplay").string(), third};
  EXPECT_EQ(P::IndexOfPath(&listed, upper), 2);
  EXPECT_EQ(P::IndexOfPath(&listed, relative), 2);
  EXPECT_EQ(P::IndexOfPath(&listed, (folder / "missing.vexareplay").string()), -1);
  EXPECT_EQ(P::IndexOfPath(nullptr, third), -1);

  // The colon, the question mark and the asterisk each become an underscore, while the space
  // stays. This is the name the I/O gate reports in the first test.
  EXPECT_EQ(VEXA_ReplayClipIO::SanitizeFileName("VEXA_ReplayProbe io:test?*"), "VEXA_ReplayProbe io_test__");
  // The path starts with leftover text so that the check below can see Save clear it on failure. A
  // caller then cannot mistake an old path for a file just written.
  std::string path = "stale", error;
  EXPECT_FALSE(VEXA_ReplayClipIO::Save(nullptr, path, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(path.empty());
  // Starts as a real clip for the same reason: a null pointer afterwards shows that a failed Load
  // drops what the caller held.
  std::unique_ptr<VEXA_ReplayClip> loaded = std::make_unique<VEXA_ReplayClip>();
  EXPECT_FALSE(VEXA_ReplayClipIO::Load((folder / "VEXA_ReplayProbe does-not-exist.vexareplay").string(), loaded, error));
  EXPECT_EQ(loaded, nullptr);
  EXPECT_FALSE(error.empty());
}

// The seeds of the clip fuzz target hold the synthetic clip and the three
// damaged copies the round-trip gate writes, each refused as the gate requires.
TEST(ReplayProbeClipSeeds, TheFuzzCorpusHoldsTheSyntheticClipAndItsDamagedCopies) {
  const fs::path corpus = fs::path(VEXA_FUZZ_CORPUS_DIR) / "replay_clip";
  const auto read = [&corpus](const char* name) {
    auto bytes = platform::Files::ReadAllBytes(corpus / name);
    // A fatal assertion cannot be used in a lambda that returns a value, so an unreadable file is
    // reported here and the comparisons that follow work on whatever value came back.
    EXPECT_TRUE(bytes.ok()) << name;
    return bytes.value;
  };
  const std::vector<std::uint8_t> synthetic = read("probe_synthetic_every_field.vexareplay");
  // Ties the stored seed to the current writer byte by byte. A change to the clip format or to the
  // synthetic clip fails here until the seed is written anew.
  EXPECT_EQ(synthetic, VEXA_ReplayClipIO::ToBytes(*VEXA_ReplayProbe::SyntheticClip()));
  std::unique_ptr<VEXA_ReplayClip> clip;
  std::string error;
  ASSERT_TRUE(VEXA_ReplayClipIO::FromBytes(synthetic, "seed", "seed", clip, error)) << error;
  // Equal bytes do not show that reading works, so the seed is also loaded and compared field by
  // field.
  EXPECT_EQ(VEXA_ReplayProbe::ClipDiff(clip.get(), VEXA_ReplayProbe::SyntheticClip().get()), "");

  // Each error text is a piece the refusal has to contain. The truncated copy has an empty one, so
  // only the refusal itself is required there, not where in the data the reader stops.
  const struct {
    const char* file;
    const char* error;
  } damaged[] = {{"bad_probe_newer_format_99.vexareplay", "newer format"},
                 {"bad_probe_truncated_half.vexareplay", ""},
                 {"bad_probe_huge_string_prefix.vexareplay", "string length"}};
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.file);
    EXPECT_FALSE(VEXA_ReplayClipIO::FromBytes(read(d.file), "seed", "seed", clip, error));
    // In the first round clip still holds the good seed loaded above, so null here shows that a
    // refused load also clears the caller's pointer.
    EXPECT_EQ(clip, nullptr);
    EXPECT_NE(error.find(d.error), std::string::npos) << error;
  }
}

}  // namespace
