// Replay clip files: the byte layout, round trips, damaged files refused with
// their reason, validation, file names and the clip folder, and clips built
// from a ring buffer window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "vexa/platform/app/application.h"
#include "vexa/platform/storage/binary_io.h"
#include "vexa/platform/storage/files.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "tests/replay/replay_clip_support.h"
#include "tests/replay/replay_test_support.h"

namespace {

namespace fs = std::filesystem;
using QuorvaneGames::VEXA_ReplayClip;
using QuorvaneGames::VEXA_ReplayClipIO;
using Bytes = std::vector<std::uint8_t>;

// The file name and path are fixed because refusals quote one or the other, and the expected texts
// in this file contain them literally.
bool Parse(const Bytes& bytes, std::unique_ptr<VEXA_ReplayClip>& clip, std::string& error) {
  return VEXA_ReplayClipIO::FromBytes(bytes, "x.vexareplay", "dir/x.vexareplay", clip, error);
}

// Also checks that a refused file hands back no clip, so a caller never sees one that is half
// read.
std::string ParseError(const Bytes& bytes) {
  std::unique_ptr<VEXA_ReplayClip> clip;
  std::string error;
  EXPECT_FALSE(Parse(bytes, clip, error));
  EXPECT_EQ(clip, nullptr);
  return error;
}

// The bytes of `clip` as a version-2 file whose per-frame lists hold `triples` each.
Bytes VersionTwo(const VEXA_ReplayClip& clip, int triples) {
  Bytes bytes = VEXA_ReplayClipIO::ToBytes(clip);
  // The last 8 bytes hold the length of everything before them. They are removed here and written
  // again once the extra lists are in place.
  bytes.resize(bytes.size() - 8);  // the trailer
  // The version is a 16-bit number right after the 8 magic bytes with its low byte first, so
  // changing byte 8 from 1 to 2 is enough.
  bytes[8] = 2;
  platform::BinaryWriter w;
  // Version 2 adds one list per vehicle frame after the events: a 32-bit count, then three floats
  // for each triple. A list of 256 triples takes 4 + 256 * 12 = 3076 bytes.
  for (std::size_t k = 0; k < clip.vehicleFrames.size(); ++k) {
    w.WriteI32(triples);
    for (int i = 0; i < triples * 3; ++i) w.WriteF32(0.5f);
  }
  bytes.insert(bytes.end(), w.Bytes().begin(), w.Bytes().end());
  platform::BinaryWriter trailer;
  // Taken before the trailer is appended, so the stored length leaves out the trailer's own 8
  // bytes.
  trailer.WriteI64(static_cast<std::int64_t>(bytes.size()));
  bytes.insert(bytes.end(), trailer.Bytes().begin(), trailer.Bytes().end());
  return bytes;
}

// The named fields come first so that a difference in them gives a readable failure; the byte
// comparison then covers the frame and event records. The snapshotId of an event is not compared,
// because it is never written.
void ExpectSameClip(const VEXA_ReplayClip& a, const VEXA_ReplayClip& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.sceneName, b.sceneName);
  EXPECT_EQ(a.createdUtcTicks, b.createdUtcTicks);
  EXPECT_EQ(a.fixedDeltaTime, b.fixedDeltaTime);
  EXPECT_EQ(a.frameCount, b.frameCount);
  EXPECT_EQ(a.vehicleNames, b.vehicleNames);
  EXPECT_EQ(a.vehicleWheelCounts, b.vehicleWheelCounts);
  EXPECT_EQ(a.vehicleFirstFrame, b.vehicleFirstFrame);
  EXPECT_EQ(a.vehicleLastFrame, b.vehicleLastFrame);
  EXPECT_EQ(a.propPaths, b.propPaths);
  // Byte-identical files hold identical records.
  EXPECT_EQ(VEXA_ReplayClipIO::ToBytes(a), VEXA_ReplayClipIO::ToBytes(b));
}

TEST(ReplayClipFormat, TheFileFollowsTheLayoutFieldByField) {
  // One frame, one vehicle, one prop and two wheels keep every array at its smallest, so the reads
  // below can follow the file from start to end.
  VEXA_ReplayClip clip = replay_test::MakeClip(1, 1, 1, 2);
  clip.name = "ab";
  clip.sceneName = "S";
  clip.events[0].frame = 0;
  clip.events[0].snapshotId = 7;  // never stored
  const Bytes bytes = VEXA_ReplayClipIO::ToBytes(clip);
  platform::BinaryReader r(bytes);
  char magic[8];
  r.ReadBytes(magic, 8);
  EXPECT_EQ(std::string(magic, 8), "VEXARPLY");
  // Clips are written as version 1; version 2 is only read.
  EXPECT_EQ(r.ReadU16(), 1);
  EXPECT_EQ(r.ReadU8(), 2);  // string length, then its bytes
  EXPECT_EQ(r.ReadU8(), 'a');
  EXPECT_EQ(r.ReadU8(), 'b');
  EXPECT_EQ(r.ReadU8(), 1);
  EXPECT_EQ(r.ReadU8(), 'S');
  EXPECT_EQ(r.ReadI64(), clip.createdUtcTicks);
  EXPECT_EQ(r.ReadF32(), 0.02f);
  EXPECT_EQ(r.ReadI32(), 1);  // frames
  EXPECT_EQ(r.ReadI32(), 1);  // vehicle names
  // Skips a string by reading its length byte and passing over that many bytes. This works for
  // strings short enough for a one-byte prefix.
  r.Take(r.ReadU8());
  for (std::int32_t expected : {2, 0, 0}) {  // wheel counts, first and last frames
    EXPECT_EQ(r.ReadI32(), 1);
    EXPECT_EQ(r.ReadI32(), expected);
  }
  EXPECT_EQ(r.ReadI32(), 1);  // prop paths
  r.Take(r.ReadU8());
  EXPECT_EQ(r.ReadI32(), 1);  // vehicle frames of 120 bytes
  const std::uint64_t vehicleAt = r.Position();
  // Skips to the gear byte. Records are packed without padding: the two bytes at 108 and 109 are
  // followed directly by floats at 110 and 114 and the flags at 118, which ends the record at 120.
  r.Take(108);
  EXPECT_EQ(r.ReadI8(), 2);  // gear at 108
  EXPECT_EQ(r.ReadU8(), 3);  // gear state at 109
  EXPECT_EQ(r.ReadF32(), 3000.0f);
  EXPECT_EQ(r.ReadF32(), 0.0f);
  EXPECT_EQ(r.ReadU16(), 3);  // Present | EngineRunning at 118
  EXPECT_EQ(r.Position() - vehicleAt, 120u);
  // Eight records although the vehicle has two wheels, because the slots per vehicle are fixed.
  EXPECT_EQ(r.ReadI32(), 8);  // wheel frames of 17 bytes
  EXPECT_EQ(r.ReadF32(), 400.0f);
  r.Take(12);
  EXPECT_EQ(r.ReadU8(), 1);
  // Passes the other seven records; each is four floats and one byte, 17 bytes.
  r.Take(7 * 17);
  EXPECT_EQ(r.ReadI32(), 1);  // prop frames of 29 bytes
  EXPECT_EQ(r.ReadF32(), 10.0f);
  // The position and rotation take 28 bytes. One float has been read, so 24 remain before the byte
  // that says whether the prop is present.
  r.Take(24);
  EXPECT_EQ(r.ReadU8(), 1);
  EXPECT_EQ(r.ReadI32(), 1);  // events of 60 bytes
  EXPECT_EQ(r.ReadI64(), 0);
  EXPECT_EQ(r.ReadI32(), 0);
  // 8 bytes of frame and 4 of slot are read before this, and three 4-byte values follow it, so 12
  // + 36 + 12 makes the 60 bytes of an event.
  r.Take(36);
  EXPECT_EQ(r.ReadF32(), 12.0f);
  EXPECT_EQ(r.ReadI32(), 5);
  // The event was given snapshotId 7, and the file holds -1 in its place.
  EXPECT_EQ(r.ReadI32(), -1);
  // The position before the trailer is read equals the length the trailer has to state.
  const std::uint64_t before = r.Position();
  EXPECT_EQ(r.ReadI64(), static_cast<std::int64_t>(before));
  EXPECT_TRUE(r.AtEnd());
}

// The table is shared by the refusal test and the corpus writer, so every damaged file checked
// here can also become a seed.
struct DamagedCase {
  const char* what;  // also the corpus file's name
  Bytes bytes;
  std::string error;
};

// The damaged files of the table, each with its exact refusal.
std::vector<DamagedCase> DamagedCases() {
  const VEXA_ReplayClip valid = replay_test::MakeClip(3, 1, 1);
  const Bytes good = VEXA_ReplayClipIO::ToBytes(valid);
  Bytes wrongMagic = good;
  // Changes the last of the 8 magic bytes, so a check that stopped one byte early would let it
  // through.
  wrongMagic[7] = 'Z';
  Bytes version0 = good;
  version0[8] = 0;
  Bytes version3 = good;
  version3[8] = 3;
  Bytes appended = good;
  // The extra byte shifts the end of the file, so the last 8 bytes no longer state the length of
  // what comes before them.
  appended.push_back(0);
  Bytes trailerOff = good;
  trailerOff[trailerOff.size() - 8] += 1;
  // Ten bytes are the magic and the version, just enough to pass the header checks and then run
  // out at the first string. Nine bytes cut the version in half and are refused earlier as too
  // short.
  Bytes tenBytes(good.begin(), good.begin() + 10);
  Bytes nineBytes(good.begin(), good.begin() + 9);
  VEXA_ReplayClip wrapping = replay_test::MakeClip(1, 4, 0);
  // 2^30 * 4 * 8 is 2^35, whose low 32 bits are 0, and the vehicle product 2^30 * 4 wraps to 0 as
  // well. With the arrays emptied below, a 32-bit size check would accept this clip, so the
  // products have to be computed in a wider type.
  wrapping.frameCount = 1073741824;  // x 4 vehicles x 8 wheels wraps to 0 in 32 bits
  wrapping.vehicleFrames.clear();
  wrapping.wheelFrames.clear();
  wrapping.events.clear();
  // A million vehicle frames announced in a small file.
  VEXA_ReplayClip small = replay_test::MakeClip(1, 1, 0);
  // With the arrays empty, only their counts stand between the tables and the trailer, which makes
  // the count easy to locate from the end of the file.
  small.vehicleFrames.clear();
  small.wheelFrames.clear();
  small.events.clear();
  Bytes million = VEXA_ReplayClipIO::ToBytes(small);
  {
    // The vehicle frame count sits right before the wheel frame count and
    // its empty arrays: 4 counts and the trailer from the end.
    const std::size_t at = million.size() - 8 - 4 * 4;
    // Four 4-byte counts and the 8-byte trailer put the vehicle frame count 24 bytes before the
    // end. Overwriting it keeps the file length, so the trailer still agrees and only the count
    // itself can be the reason for the refusal.
    const std::int32_t count = 1000000;
    std::memcpy(&million[at], &count, 4);
  }
  Bytes longPrefix(good.begin(), good.begin() + 10);
  // A set high bit means that another length byte follows. Five such bytes call for a sixth, one
  // more than a 32-bit length can need.
  longPrefix.insert(longPrefix.end(), {0x80, 0x80, 0x80, 0x80, 0x80, 0x01});
  // The zero padding gives the reader enough bytes, so the refusal comes from the prefix and not
  // from the end of the data. The last 8 bytes are not a valid trailer either, yet the prefix is
  // what gets reported, as the strings are read before the length is checked.
  longPrefix.resize(64, 0);
  return {
      {"9 bytes", nineBytes, "'x.vexareplay' is not an VEXA replay clip (the file is too short)."},
      {"wrong magic", wrongMagic, "'x.vexareplay' is not an VEXA replay clip (unknown header)."},
      {"version 0", version0, "'x.vexareplay' is corrupt (format version 0)."},
      {"version 3", version3,
       "'x.vexareplay' was saved in a newer format (version 3); this version of Vexadrive 2 reads clip format "
       "version 2 or older. Update Vexadrive 2 to play it."},
      {"one byte appended", appended, "'x.vexareplay' is corrupt (length check failed)."},
      {"trailer off by one", trailerOff, "'x.vexareplay' is corrupt (length check failed)."},
      {"magic and version only", tenBytes,
       "The clip 'dir/x.vexareplay' could not be read: unexpected end of the data"},
      {"257 panel triples", VersionTwo(valid, 257),
       "The clip 'dir/x.vexareplay' could not be read: panel count exceeds 256"},
      {"wrapping products", VEXA_ReplayClipIO::ToBytes(wrapping),
       "'x.vexareplay' is corrupt: its frame arrays do not match 1073741824 frames of 4 vehicles and 0 props."},
      {"a million frames in a small file", million,
       "The clip 'dir/x.vexareplay' could not be read: array length 1000000 does not fit the file"},
      {"six-byte length prefix", longPrefix,
       "The clip 'dir/x.vexareplay' could not be read: string length prefix is longer than 5 bytes"},
  };
}

TEST(ReplayClipFormat, DamagedFilesAreRefusedWithTheirReason) {
  for (const DamagedCase& c : DamagedCases()) {
    // Names the table row in a failure, since the loop runs every case through the same assertion.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseError(c.bytes), c.error);
  }
}

// Writes the fuzz target's seed corpus (valid clips of both versions and
// every damaged file above) into the folder named by VEXA_WRITE_CLIP_CORPUS.
TEST(ReplayClipFormat, WritesTheSeedCorpusWhenAsked) {
  const char* folder = std::getenv("VEXA_WRITE_CLIP_CORPUS");
  // Normal test runs write nothing; the skip also returns from the test, so folder is not null
  // below.
  if (folder == nullptr) GTEST_SKIP() << "set VEXA_WRITE_CLIP_CORPUS to a folder to write the corpus";
  const auto write = [&](const std::string& name, const Bytes& bytes) {
    // The stream is a temporary that is flushed and closed at the end of the statement, so each
    // file is complete before the next one is opened. The folder has to exist already, because
    // nothing here creates it.
    std::ofstream(fs::path(folder) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  write("valid_v1.vexareplay", VEXA_ReplayClipIO::ToBytes(replay_test::MakeClip(12, 2, 2, 4)));
  write("valid_v2.vexareplay", VersionTwo(replay_test::MakeClip(3, 1, 1), 2));
  // 256 triples is the largest list the reader accepts; the 257 in the damaged table is the first
  // refused.
  write("valid_v2_256.vexareplay", VersionTwo(replay_test::MakeClip(2, 1, 0), 256));
  for (const DamagedCase& c : DamagedCases()) {
    std::string name = c.what;
    // The case descriptions contain spaces, which become underscores in the file names.
    for (char& ch : name) if (ch == ' ') ch = '_';
    write("bad_" + name + ".vexareplay", c.bytes);
  }
  // From here on the files are well formed byte by byte and differ only in their values, so they
  // reach the checks that come after the layout. ToBytes writes such values as they are.
  VEXA_ReplayClip far = replay_test::MakeClip(4, 1, 1);
  far.propFrames[1].position.x = 1e38f;
  write("bad_prop_far_away.vexareplay", VEXA_ReplayClipIO::ToBytes(far));
  VEXA_ReplayClip noRpm = replay_test::MakeClip(4, 1, 1);
  noRpm.vehicleFrames[2].engineRPM = std::numeric_limits<float>::quiet_NaN();
  write("bad_nan_engine_rpm.vexareplay", VEXA_ReplayClipIO::ToBytes(noRpm));
  VEXA_ReplayClip longRotation = replay_test::MakeClip(4, 1, 1);
  // Rotations far from unit length still have a direction, so this file counts as valid, unlike
  // the two before it.
  longRotation.vehicleFrames[2].rotation = {1e30f, 0.0f, 0.0f, 1.0f};
  longRotation.propFrames[3].rotation = {0.0f, 3e38f, 0.0f, 3e38f};
  write("valid_long_rotations.vexareplay", VEXA_ReplayClipIO::ToBytes(longRotation));
}

TEST(ReplayClipFormat, AClipRoundTripsThroughBytesWithImpactFlagsKept) {
  VEXA_ReplayClip clip = replay_test::MakeClip(50, 2, 3);
  // Set so that the loop below can show that the reader returns -1 whatever the event held in
  // memory.
  clip.events[1].snapshotId = 4;
  std::unique_ptr<VEXA_ReplayClip> read;
  std::string error;
  ASSERT_TRUE(Parse(VEXA_ReplayClipIO::ToBytes(clip), read, error)) << error;
  ExpectSameClip(clip, *read);
  for (const auto& e : read->events) {
    EXPECT_EQ(e.snapshotId, -1);
    // The flag has to survive the file, as it marks the impact as a damaging one.
    EXPECT_NE(e.filterFlags & VEXA_ReplayClip::ImpactFlagDamaging, 0);
  }
}

TEST(ReplayClipFormat, VersionTwoPanelListsOf256TriplesLoadAndAreDropped) {
  const VEXA_ReplayClip clip = replay_test::MakeClip(2, 1, 0);
  std::unique_ptr<VEXA_ReplayClip> read;
  std::string error;
  ASSERT_TRUE(Parse(VersionTwo(clip, 256), read, error)) << error;
  // The lists leave no trace in the clip: written again, it gives the same bytes as the version 1
  // clip it was made from.
  ExpectSameClip(clip, *read);
  Bytes bad = VersionTwo(clip, 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The trailer takes the last 8 bytes, so the 4 bytes at size - 12 are the last float of the last
  // triple. The length does not change, so the bad value is the only thing wrong with the file.
  std::memcpy(&bad[bad.size() - 12], &nan, 4);
  EXPECT_EQ(ParseError(bad), "The clip 'dir/x.vexareplay' could not be read: non-finite legacy panel weight");
}

TEST(ReplayClipValidate, EachInconsistencyIsNamed) {
  using Edit = void (*)(VEXA_ReplayClip&);
  // Each edit breaks one thing in a clip of 4 frames, 2 vehicles and 1 prop. Vehicle frames are
  // indexed by frame * 2 + vehicle, so entry 5 is frame 2 of vehicle 1. Wheel entry 3 * 8 + 6 is
  // wheel 6 of vehicle frame 3, which is frame 1 of vehicle 1.
  struct Case {
    Edit edit;
    // The full text is compared, numbers included. For the short rotation, 0.0009765625 is 2^-10
    // and its square about 9.54e-7, just under the limit of 1e-6. Strings of 4097 bytes are
    // likewise one past their limit.
    std::string error;
  } cases[] = {
      {[](VEXA_ReplayClip& c) { c.frameCount = 0; }, "it has no frames"},
      {[](VEXA_ReplayClip& c) { c.fixedDeltaTime = 0.5f; }, "its fixed step (0.5 s) is outside 0.001 – 0.1 s"},
      {[](VEXA_ReplayClip& c) { c.fixedDeltaTime = std::numeric_limits<float>::quiet_NaN(); },
       "its fixed step (NaN s) is outside 0.001 – 0.1 s"},
      {[](VEXA_ReplayClip& c) { c.sceneName.assign(4097, 'a'); }, "its name or scene name is longer than 4096 bytes"},
      {[](VEXA_ReplayClip& c) { c.propPaths[0].assign(4097, 'a'); }, "prop path 0 is longer than 4096 bytes"},
      {[](VEXA_ReplayClip& c) { c.vehicleLastFrame.pop_back(); }, "its vehicle tables have different lengths"},
      {[](VEXA_ReplayClip& c) { c.propFrames.pop_back(); },
       "its frame arrays do not match 4 frames of 2 vehicles and 1 props"},
      {[](VEXA_ReplayClip& c) { c.vehicleWheelCounts[1] = 9; }, "vehicle 1 has an invalid frame range or wheel count"},
      {[](VEXA_ReplayClip& c) { c.vehicleLastFrame[0] = 4; }, "vehicle 0 has an invalid frame range or wheel count"},
      {[](VEXA_ReplayClip& c) { c.vehicleFrames[0].flags = 0; },
       "vehicle 0's first frame (0) is not present or has a zero-length rotation"},
      {[](VEXA_ReplayClip& c) { c.vehicleFrames[5].velocity.y = std::numeric_limits<float>::infinity(); },
       "frame 2 of vehicle 1 has a NaN or infinite position, rotation or velocity"},
      {[](VEXA_ReplayClip& c) { c.vehicleFrames[3].position.x = -2.0e6f; },
       "frame 1 of vehicle 1 has a position beyond 1000000 m"},
      {[](VEXA_ReplayClip& c) { c.events[0].frame = 4; }, "impact 0 lies outside the clip"},
      {[](VEXA_ReplayClip& c) { c.events[1].relativeVelocity = std::numeric_limits<float>::quiet_NaN(); },
       "impact 1 carries a NaN or Infinity value"},
      {[](VEXA_ReplayClip& c) { c.propFrames[2].rotation.w = std::numeric_limits<float>::infinity(); },
       "prop frame 2 carries a NaN or Infinity pose"},
      {[](VEXA_ReplayClip& c) { c.propFrames[3].position.y = 1e38f; },
       "prop frame 3 has a position beyond 1000000 m"},
      {[](VEXA_ReplayClip& c) { c.vehicleFrames[2].engineRPM = std::numeric_limits<float>::quiet_NaN(); },
       "frame 1 of vehicle 0 has a non-finite engineRPM (NaN)"},
      {[](VEXA_ReplayClip& c) { c.vehicleFrames[7].fuelV = -std::numeric_limits<float>::infinity(); },
       "frame 3 of vehicle 1 has a non-finite fuelV (-Infinity)"},
      {[](VEXA_ReplayClip& c) { c.wheelFrames[3 * 8 + 6].sidewaysSlip = std::numeric_limits<float>::infinity(); },
       "frame 1 of vehicle 1 has a non-finite sidewaysSlip on wheel 6 (Infinity)"},
      {[](VEXA_ReplayClip& c) { c.vehicleFrames[4].rotation = {0.0f, 0.0f, 0.0f, 0.0009765625f}; },
       "frame 2 of vehicle 0 has a rotation of squared length 9.536743E-07 (at least 1E-06)"},
      {[](VEXA_ReplayClip& c) { c.vehicleFrames[6].velocity = {0.0f, 0.0f, -1500.0f}; },
       "frame 3 of vehicle 0 has a velocity of length 1500 m/s (at most 1000 m/s)"},
      {[](VEXA_ReplayClip& c) { c.vehicleFrames[1].angularVelocity = {0.0f, 250.0f, 0.0f}; },
       "frame 0 of vehicle 1 has an angularVelocity of length 250 rad/s (at most 200 rad/s)"},
      {[](VEXA_ReplayClip& c) { c.vehicleFrames[3].steerP = -1.5f; },
       "frame 1 of vehicle 1 has an input steerP of -1.5 (within -1 – 1)"},
      {[](VEXA_ReplayClip& c) { c.propFrames[2].rotation = {0.0f, 0.0f, 0.0f, 0.0f}; },
       "frame 2 of prop 0 has a rotation of squared length 0 (at least 1E-06)"},
  };
  std::string error;
  // A null clip is answered with a reason and not dereferenced.
  EXPECT_FALSE(VEXA_ReplayClipIO::Validate(nullptr, error));
  EXPECT_EQ(error, "the clip is null");
  for (const Case& c : cases) {
    VEXA_ReplayClip clip = replay_test::MakeClip(4, 2, 1);
    // Proves that the clip is valid before the edit, so the refusal below can come only from the
    // edit.
    ASSERT_TRUE(VEXA_ReplayClipIO::Validate(&clip, error)) << error;
    c.edit(clip);
    EXPECT_FALSE(VEXA_ReplayClipIO::Validate(&clip, error));
    EXPECT_EQ(error, c.error);
  }
  // A position that is not present is not looked at.
  VEXA_ReplayClip clip = replay_test::MakeClip(4, 1, 1);
  // The NaN set next would be refused in a present prop frame; with present at 0 the pose is
  // ignored.
  clip.propFrames[1].present = 0;
  clip.propFrames[1].position.x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(VEXA_ReplayClipIO::Validate(&clip, error)) << error;
  // Applied values have no bound (a brake multiplier above 1 gives brakeV
  // above 1), and a rotation only needs a direction.
  clip.vehicleFrames[2].brakeV = 1.5f;
  // The squares of 1e30 overflow float, so the length check must not be done in float, or this
  // rotation would look infinite.
  clip.vehicleFrames[2].rotation = {1e30f, 1e30f, 0.0f, 0.0f};
  EXPECT_TRUE(VEXA_ReplayClipIO::Validate(&clip, error)) << error;
}

TEST(ReplayClipNames, FileNamesAndBaseNames) {
  // Characters not allowed in file names become underscores, and dots and spaces at the end are
  // dropped. Windows device names get a leading underscore in any letter case, judged by the part
  // before the first dot without its trailing spaces, so "LPT9 .x" is caught and "console" is not.
  // In the last case the cut to 100 characters leaves a dot at the end, which must then be trimmed
  // too, giving 99.
  struct Case {
    std::string name, file;
  } cases[] = {
      {"", "Replay"},
      {" . .. ", "Replay"},
      {"My lap", "My lap"},
      {"a/b\\c:d*e?f\"g<h>i|j\tk", "a_b_c_d_e_f_g_h_i_j_k"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"com1", "_com1"},
      {"Con.backup", "_Con.backup"},
      {"LPT9 .x", "_LPT9 .x"},
      {"console", "console"},
      {std::string(99, 'a') + ". b", std::string(99, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(VEXA_ReplayClipIO::SanitizeFileName(c.name), c.file) << c.name;
  // Names are cut to 100 units, not refused.
  EXPECT_EQ(VEXA_ReplayClipIO::SanitizeFileName(std::string(150, 'x')), std::string(100, 'x'));
  // 100 UTF-16 units: "é" is one unit, an emoji two.
  const std::string accents = [] { std::string s; for (int i = 0; i < 120; ++i) s += "\xC3\xA9"; return s; }();
  // Each letter is one unit and two bytes, so 100 of the 120 letters stay and take 200 bytes.
  EXPECT_EQ(VEXA_ReplayClipIO::SanitizeFileName(accents).size(), 200u);
  const std::string emoji = [] { std::string s; for (int i = 0; i < 60; ++i) s += "\xF0\x9F\x9A\x97"; return s; }();
  // Each emoji is two units and four bytes, so 50 of the 60 stay, again 200 bytes. The cut falls
  // between characters and never inside one.
  EXPECT_EQ(VEXA_ReplayClipIO::SanitizeFileName(emoji).size(), 200u);

  EXPECT_EQ(VEXA_ReplayClipIO::BaseName(""), "");
  // The suffix is removed as often as it occurs, along with the spaces around it, and in the next
  // case a lower-case "(clone)" is left alone.
  EXPECT_EQ(VEXA_ReplayClipIO::BaseName("  Car(Clone) (Clone) "), "Car");
  EXPECT_EQ(VEXA_ReplayClipIO::BaseName("Car (clone)"), "Car (clone)");
}

class ReplayClipStore : public replay_test::ReplayTest {
 protected:
  static fs::path Folder() { return VEXA_ReplayClipIO::Folder(); }
  // Returns the path Save has chosen, which the caller cannot predict from the clip's name alone
  // once a file of that name exists. A successful save must also leave the error text empty.
  static std::string SaveOk(const VEXA_ReplayClip& clip) {
    std::string path, error;
    EXPECT_TRUE(VEXA_ReplayClipIO::Save(&clip, path, error)) << error;
    EXPECT_EQ(error, "");
    return path;
  }
  static void WriteFile(const fs::path& path, const std::string& text) {
    // The clip folder may not exist yet when a test writes into it before any clip has been saved.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
};

TEST_F(ReplayClipStore, SaveAndLoadRoundTripNeverOverwriting) {
  VEXA_ReplayClip clip = replay_test::MakeClip(60, 2, 2);
  // An empty name falls back to "Replay" for the file only; the clip inside keeps its empty name,
  // as the comparison after loading shows.
  clip.name = "";
  const std::string first = SaveOk(clip);
  EXPECT_EQ(fs::path(first), Folder() / "Replay.vexareplay");
  // A taken name gets a number starting at 2, and the earlier files stay as they are, which the
  // List count of 3 confirms.
  EXPECT_EQ(fs::path(SaveOk(clip)), Folder() / "Replay (2).vexareplay");
  EXPECT_EQ(fs::path(SaveOk(clip)), Folder() / "Replay (3).vexareplay");
  std::unique_ptr<VEXA_ReplayClip> read;
  std::string error;
  ASSERT_TRUE(VEXA_ReplayClipIO::Load(first, read, error)) << error;
  ExpectSameClip(clip, *read);
  EXPECT_EQ(VEXA_ReplayClipIO::List().size(), 3u);
  // An empty path is refused with its own message before any file is looked for.
  EXPECT_FALSE(VEXA_ReplayClipIO::Load("", read, error));
  EXPECT_EQ(error, "No clip path was given.");
}

TEST_F(ReplayClipStore, NamesStayInTheFolderAndLongNamesAreCut) {
  VEXA_ReplayClip clip = replay_test::MakeClip(10, 1, 0);
  clip.name = "../../etc/passwd";
  const fs::path path = SaveOk(clip);
  // The slashes became underscores, so the name cannot lead out of the folder.
  EXPECT_EQ(path.parent_path(), Folder());
  clip.name = std::string(150, 'n');
  // The limit of 100 applies to the name without its extension.
  EXPECT_EQ(fs::path(SaveOk(clip)).filename().string(), std::string(100, 'n') + ".vexareplay");
}

TEST_F(ReplayClipStore, FailedAndInvalidSavesLeaveNoFile) {
  VEXA_ReplayClip clip = replay_test::MakeClip(10, 1, 0);
  std::string path, error;
  // The data is written under another name and renamed at the end; this fault stops it between the
  // two steps. The setting is global, so it is cleared right after the one save it is meant for.
  platform::Files::SetWriteFaultForTesting(platform::WriteFault::StopBeforeRename);
  EXPECT_FALSE(VEXA_ReplayClipIO::Save(&clip, path, error));
  platform::Files::SetWriteFaultForTesting(platform::WriteFault::None);
  EXPECT_TRUE(error.starts_with("Saving the clip failed: ")) << error;
  // A failed save gives no path, so the caller cannot take it for a file that exists.
  EXPECT_EQ(path, "");
  // The interrupted write stops short of the clip's name: no clip is there.
  EXPECT_FALSE(fs::exists(Folder() / "Test clip.vexareplay"));
  EXPECT_TRUE(VEXA_ReplayClipIO::List().empty());
  // The invalid clip is refused by validation with a reason of its own, and no file appears in the
  // folder.
  clip.frameCount = 0;
  EXPECT_FALSE(VEXA_ReplayClipIO::Save(&clip, path, error));
  EXPECT_EQ(error, "The clip cannot be saved: it has no frames.");
  EXPECT_TRUE(VEXA_ReplayClipIO::List().empty());
}

TEST_F(ReplayClipStore, LoadAndDeleteRefusePathsOutsideTheFolder) {
  const std::string inside = SaveOk(replay_test::MakeClip(10, 1, 0));
  const fs::path data = platform::Application::persistentDataPath();
  // A real clip with the right extension, so its location is the only ground for refusing it.
  const fs::path outside = data / "outside.vexareplay";
  fs::copy_file(inside, outside);
  const fs::path sub = Folder() / "sub";
  fs::create_directories(sub);
  // Starts with the clip folder's own path but climbs to its parent, so comparing the beginning of
  // the text would not be enough.
  const fs::path dotted = sub / ".." / ".." / "outside.vexareplay";
  const fs::path link = Folder() / "link.vexareplay";
  // The link itself lies in the folder and only its target is outside, so the path has to be
  // resolved before it is judged.
  fs::create_symlink(outside, link);
  for (const fs::path& p : {outside, dotted, link}) {
    SCOPED_TRACE(p.string());
    std::unique_ptr<VEXA_ReplayClip> read;
    std::string error;
    EXPECT_FALSE(VEXA_ReplayClipIO::Load(p.string(), read, error));
    EXPECT_EQ(error, "The clip '" + p.string() + "' could not be read: it is not in the clip folder.");
    EXPECT_FALSE(VEXA_ReplayClipIO::Delete(p.string()));
    // Checked after each attempt, because deleting through the link or the dotted path would
    // remove this file.
    EXPECT_TRUE(fs::exists(outside));
  }
  // Delete must leave the link alone as well, not just its target.
  EXPECT_TRUE(fs::is_symlink(link));
  // Inside the folder: other extensions stay, capitals are fine.
  const fs::path text = Folder() / "notes.txt";
  WriteFile(text, "x");
  EXPECT_FALSE(VEXA_ReplayClipIO::Delete(text.string()));
  EXPECT_TRUE(fs::exists(text));
  const fs::path capitals = Folder() / "Upper.VEXAREPLAY";
  // The extension is compared without regard to case, so this copy counts as a clip.
  fs::copy_file(inside, capitals);
  EXPECT_TRUE(VEXA_ReplayClipIO::Delete(capitals.string()));
  EXPECT_FALSE(fs::exists(capitals));
  EXPECT_TRUE(VEXA_ReplayClipIO::Delete(inside));
  // The file has gone with the call before, and deleting a path that no longer exists reports
  // failure.
  EXPECT_FALSE(VEXA_ReplayClipIO::Delete(inside));
}

TEST_F(ReplayClipStore, ADamagedFileInTheFolderIsRefusedAndKept) {
  const fs::path path = Folder() / "bad.vexareplay";
  // Nine bytes: the full magic and the first half of the version.
  WriteFile(path, "VEXARPLY\x01");
  std::unique_ptr<VEXA_ReplayClip> read;
  std::string error;
  EXPECT_FALSE(VEXA_ReplayClipIO::Load(path.string(), read, error));
  EXPECT_EQ(error, "'bad.vexareplay' is not an VEXA replay clip (the file is too short).");
  // Refusing a file must not delete or rewrite it, so its size is still 9.
  EXPECT_EQ(fs::file_size(path), 9u);
}

// FromBuffer over a hand-filled ring buffer with a capture whose slots and
// props are set directly.
class ReplayClipFromBuffer : public replay_test::ReplayTest {
 protected:
  void SetUp() override {
    replay_test::ReplayTest::SetUp();
    Ground();
    buffer = std::make_unique<QuorvaneGames::VEXA_ReplayBuffer>(64, 2, 8, 1, 8, 0.02f);
    capture = std::make_unique<QuorvaneGames::VEXA_ReplayCapture>(nullptr, buffer.get());
    car = FloatingCar("TestVehicle", {0.0f, 2.0f, 0.0f});
    // The lines below use the car, so the set-up stops here if it could not be made.
    ASSERT_NE(car, nullptr);
    car->gameObject().SetName("Car(Clone)");
    prop = Box({5.0f, 0.5f, 0.0f});
    Steps(1);  // the car wakes and finds its body
    // Slot 0 is left empty and the car sits in slot 1. A clip stores only vehicles that appear in
    // its window, so the car has to move to index 0 there.
    capture->OverrideSlots(std::vector<QuorvaneGames::VEXA_CarController*>{nullptr, car});
    capture->OverrideProps({prop});
  }
  void TearDown() override {
    // The capture goes first, while the scene objects in its slots and props and the buffer it
    // points to still exist.
    capture->Dispose();
    replay_test::ReplayTest::TearDown();
  }
  std::unique_ptr<QuorvaneGames::VEXA_ReplayBuffer> buffer;
  // Holds a plain pointer to the buffer. Being declared after it, the capture is destroyed before
  // it.
  std::unique_ptr<QuorvaneGames::VEXA_ReplayCapture> capture;
  QuorvaneGames::VEXA_CarController* car = nullptr;
  platform::Rigidbody* prop = nullptr;
};

TEST_F(ReplayClipFromBuffer, WindowRelativeFramesPropMidpointsAndEvents) {
  // Fills frames 0 to 19, so buffer frame numbers and loop counts agree in the numbers below.
  for (int i = 0; i < 20; ++i) {
    const std::int64_t f = buffer->BeginFrame();
    auto& v = buffer->Vehicle(f, 1);
    // The car is there only for frames 8 to 14, inside the window 5 to 17, so its clip range has
    // to come out as 8 - 5 = 3 to 14 - 5 = 9.
    if (f >= 8 && f <= 14) {
      v.flags = static_cast<std::uint16_t>(QuorvaneGames::VEXA_ReplayVehicleFlags::Present);
      v.position = {static_cast<float>(f), 1.0f, 0.0f};
      v.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
      buffer->Wheel(f, 1, 0).rpm = static_cast<float>(f);
    }
    // Props are recorded on even frames only; FromBuffer has to fill the odd ones from their
    // neighbours. Position and angle grow evenly with the frame, so a halfway pose is easy to
    // predict.
    if (f % 2 == 0) {
      auto& p = buffer->Prop(f, 0);
      p.present = 1;
      p.position = {static_cast<float>(f), 0.0f, 0.0f};
      p.rotation = platform::Quaternion::Euler(0.0f, static_cast<float>(f) * 10.0f, 0.0f);
    }
  }
  QuorvaneGames::VEXA_ReplayEvent hit;
  // Becomes clip frame 12 - 5 = 7, and its slot 1 becomes 0 with the car's new index.
  hit.frame = 12;
  hit.slot = 1;
  hit.snapshotId = 3;
  buffer->AddEvent(hit);
  hit.frame = 4;  // before the window
  buffer->AddEvent(hit);

  // Both ends are included, so the window 5 to 17 gives 13 frames. The empty name turns into
  // "Replay".
  const auto clip = VEXA_ReplayClipIO::FromBuffer(buffer.get(), capture.get(), 5, 17, "");
  ASSERT_NE(clip, nullptr);
  std::string error;
  EXPECT_TRUE(VEXA_ReplayClipIO::Validate(clip.get(), error)) << error;
  EXPECT_EQ(clip->name, "Replay");
  EXPECT_EQ(clip->frameCount, 13);
  ASSERT_EQ(clip->VehicleCount(), 1);
  EXPECT_EQ(clip->vehicleNames[0], "Car(Clone)");
  EXPECT_EQ(clip->vehicleFirstFrame[0], 3);
  EXPECT_EQ(clip->vehicleLastFrame[0], 9);
  // Clip frames 2 and 3 are buffer frames 7 and 8, the two sides of the car's first appearance.
  EXPECT_FALSE(clip->vehicleFrames[2].Present());
  EXPECT_TRUE(clip->vehicleFrames[3].Present());
  EXPECT_EQ(clip->vehicleFrames[3].position.x, 8.0f);
  EXPECT_EQ(clip->wheelFrames[3 * 8].rpm, 8.0f);
  EXPECT_FALSE(clip->vehicleFrames[10].Present());
  ASSERT_EQ(clip->PropCount(), 1);
  EXPECT_EQ(clip->propPaths[0], "Box");
  // Clip frame 6 is buffer frame 11: halfway between frames 10 and 12.
  const auto& mid = clip->propFrames[6];
  EXPECT_EQ(mid.present, 1);
  EXPECT_FLOAT_EQ(mid.position.x, 11.0f);
  // Compared by angle and not by component, since two quaternions of opposite sign are the same
  // rotation.
  EXPECT_NEAR(platform::Quaternion::Angle(mid.rotation, platform::Quaternion::Euler(0.0f, 110.0f, 0.0f)), 0.0f, 0.01f);
  // Buffer frame 17 is the window's odd last frame: the pose of frame 16.
  EXPECT_FLOAT_EQ(clip->propFrames[12].position.x, 16.0f);
  // Buffer frame 5 is odd and its even frame 4 lies before the window.
  EXPECT_EQ(clip->propFrames[0].present, 0);
  ASSERT_EQ(clip->events.size(), 1u);
  EXPECT_EQ(clip->events[0].frame, 7);
  EXPECT_EQ(clip->events[0].slot, 0);
  // The snapshot number 3 belongs to the live recording and is dropped, as it is in a saved file.
  EXPECT_EQ(clip->events[0].snapshotId, -1);
  EXPECT_NE(clip->events[0].filterFlags & VEXA_ReplayClip::ImpactFlagDamaging, 0);

  // The buffer made from the clip counts from 0 again, so its 13 frames end at 12 and the event
  // keeps its clip frame 7.
  const auto back = VEXA_ReplayClipIO::ToBuffer(*clip);
  EXPECT_EQ(back->Count(), 13);
  EXPECT_EQ(back->NewestFrame(), 12);
  EXPECT_EQ(back->Vehicle(3, 0).position.x, 8.0f);
  EXPECT_EQ(back->EventCount(), 1);
  EXPECT_EQ(back->EventAt(0).frame, 7);
}

TEST_F(ReplayClipFromBuffer, NothingPresentGivesNoClip) {
  // The frames exist, but no vehicle is marked present in them, so there is nothing to make a clip
  // of and the result is null. A null buffer gives the same answer.
  for (int i = 0; i < 5; ++i) buffer->BeginFrame();
  EXPECT_EQ(VEXA_ReplayClipIO::FromBuffer(buffer.get(), capture.get(), 0, 4, "x"), nullptr);
  EXPECT_EQ(VEXA_ReplayClipIO::FromBuffer(nullptr, capture.get(), 0, 4, "x"), nullptr);
}

}  // namespace
