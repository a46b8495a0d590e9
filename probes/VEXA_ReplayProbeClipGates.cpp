// The replay probe's two clip gates that run without waiting, right after the
// clip section's recorded drive, and the clip operations every clip gate
// shares: a clip captured from the ring buffer against the buffer row for
// row and event for event, saved and loaded bit for bit, with a synthetic
// clip that sets every field to a distinct value and three damaged files the
// loader must refuse; then the clip store's naming, sanitising, listing and
// deletion rules. Every clip file a gate writes is listed in probeClipFiles
// and deleted by the clean-up, which touches no other file.

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <typeinfo>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayClip.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

namespace {

namespace fs = std::filesystem;
using platform::FormatBool;
using platform::Quaternion;
using platform::Vector3;

constexpr const char* kClipRoundTripGate = "replay-clip-roundtrip";
constexpr const char* kClipIOGate = "replay-clip-io";
constexpr std::uint64_t kClipLoadAllocationLimit = 1048576;  // bytes a refused huge string may cost

constexpr const char* kClipRoundTripWhatFails =
    "VEXA_ReplayClipIO drops, reorders or re-encodes a field (a struct field missing from Write or Read, the flags "
    "truncated, strings not UTF-8), FromBuffer copies the wrong rows (window start, slot, a previous occupant's "
    "frames, stale wheel rows) or does not make event frames relative to the clip start or drops the damaging flag, "
    "Load accepts a file from a newer format version instead of refusing it with 'newer format', or Load trusts a "
    "string's length prefix (a corrupt prefix would size a ~2 GB buffer before failing).";
constexpr const char* kClipIOWhatFails =
    "Save overwrites an existing clip instead of adding ' (2)', keeps characters the file system refuses, or throws "
    "on a bad clip; List is not newest-first or misses a clip; Delete removes a file that is not a .vexareplay clip, "
    "or reports success without deleting; Load throws on a missing file.";

std::string ClipGateNum(std::int64_t value) { return std::to_string(value); }

// Puts the separator between elements, so {4, 8} with a comma gives "4,8" and an empty list gives
// an empty string.
template <class T, class Text>
std::string ClipGateJoin(const std::vector<T>& values, const char* separator, Text text) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += separator;
    out += text(values[i]);
  }
  return out;
}
std::string ClipGateJoinNames(const std::vector<std::string>& names) {
  return ClipGateJoin(names, "|", [](const std::string& s) { return s; });
}
std::string ClipGateJoinInts(const std::vector<std::int32_t>& values) {
  return ClipGateJoin(values, ",", [](std::int32_t v) { return ClipGateNum(v); });
}

// "<type>: <message>" of a caught exception.
std::string ClipGateThrown(const std::exception& e) { return platform::Demangled(typeid(e).name()) + ": " + e.what(); }

// The full path a listed or given path names, for comparison.
std::string ClipGateFullPath(const std::string& path) {
  // With the error code, a failing absolute() does not throw and the path is used as given. The
  // normalisation is purely textual: "a/./b" and "a/c/../b" both become "a/b", and links on disk
  // are not followed.
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(path), ec);
  return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

// Compares byte by byte. The cast matters because toupper is undefined for negative char values,
// which the bytes of non-ASCII text can be.
bool ClipGateSameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A file's bytes; none when it cannot be read.
std::unique_ptr<std::vector<std::uint8_t>> ClipGateReadBytes(const std::string& path) {
  platform::FileResult<std::vector<std::uint8_t>> read = platform::Files::ReadAllBytes(path);
  // A null result is kept apart from an empty vector, so an unreadable file is not mistaken for an
  // empty one.
  if (!read.ok()) return nullptr;
  return std::make_unique<std::vector<std::uint8_t>>(std::move(read.value));
}

// The outcome of loading one damaged file.
struct ClipGateRefusal {
  bool refused = false;  // Load returned false and gave no clip
  std::string error;
  std::uint64_t allocated = 0;  // bytes the calling thread allocated during Load
};

// Loads one file and notes three things: whether it was refused, the error text and the memory
// used. A refusal needs both a false return and no clip, so a loader that fails but still hands
// out a half-read clip does not count.
ClipGateRefusal ClipGateLoadDamaged(const std::string& path) {
  ClipGateRefusal out;
  std::unique_ptr<VEXA_ReplayClip> loaded;
  // The counter is per thread, so allocations made by other threads meanwhile do not add to the
  // figure. The strings built for the error message are included.
  const std::uint64_t before = platform::AllocationCounter::ThreadBytes();
  const bool ok = VEXA_ReplayClipIO::Load(path, loaded, out.error);
  out.allocated = platform::AllocationCounter::ThreadBytes() - before;
  out.refused = !ok && loaded == nullptr;
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Values and differences

float VEXA_ReplayProbe::Synth(int k) {
  // Gives a different value for each k from 1 up, because each step adds 1.37 and the fraction
  // shrinks by far less. k = 1 gives 1.37 - 11.1 + 0.25 = -9.48, and k = 407, the largest one
  // used, about 546.5. The fraction gives the values uneven low bits. k must not be -3.
  const float product = static_cast<float>(k) * 1.37f;
  const float shifted = product - 11.1f;
  return shifted + 1.0f / static_cast<float>(k + 3);
}

// Builds a clip in which swapped, dropped or shifted float fields become visible. The Synth
// numbers do not overlap: vehicle rows use 1 to 174, wheel rows 175 to 366, prop rows 367 to 387
// and the two events 388 to 407. A new float field needs a number of its own and moves the ranges
// after it.
std::unique_ptr<VEXA_ReplayClip> VEXA_ReplayProbe::SyntheticClip() {
  auto clip = std::make_unique<VEXA_ReplayClip>();
  // The names hold characters outside ASCII, so a writer or reader that does not keep UTF-8 intact
  // changes them.
  clip->name = "VEXA_ReplayProbe synthetic \u00C7\u011F\u2713";
  clip->sceneName = "Probe/Sc\u00E8ne \u2605";
  clip->createdUtcTicks = 638912345678901234LL;
  clip->fixedDeltaTime = 0.0166667f;
  // The array sizes below follow from this: 3 frames x 2 vehicles = 6 vehicle rows, 6 rows x 8
  // wheels = 48 wheel rows, and 3 frames x 1 prop = 3 prop rows.
  clip->frameCount = 3;
  clip->vehicleNames = {"Probe Car \u00DCnic\u00F6de", "Probe Car 2(Clone)"};
  // The two counts differ, yet both vehicles take up 8 wheel rows per frame, the larger count.
  clip->vehicleWheelCounts = {4, 8};
  // The second vehicle starts at frame 1, so its row for frame 0 describes a car that is not there
  // yet.
  clip->vehicleFirstFrame = {0, 1};
  clip->vehicleLastFrame = {2, 2};
  clip->propPaths = {"Root/Child/Prop \u2605"};

  for (int i = 0; i < 6; ++i) {
    VEXA_ReplayVehicleFrame f;
    // Each row takes 29 numbers, one per float field listed below: row 0 starts at 1, row 1 at 30
    // and row 5 at 146.
    int k = 1 + 29 * i;
    for (float* v : {&f.position.x, &f.position.y, &f.position.z, &f.rotation.x, &f.rotation.y, &f.rotation.z,
                     &f.rotation.w, &f.velocity.x, &f.velocity.y, &f.velocity.z, &f.angularVelocity.x,
                     &f.angularVelocity.y, &f.angularVelocity.z, &f.throttleP, &f.brakeP, &f.steerP, &f.handbrakeP,
                     &f.clutchP, &f.nosP, &f.throttleV, &f.brakeV, &f.steerV, &f.handbrakeV, &f.clutchV,
                     &f.gearInputV, &f.fuelV, &f.nosV, &f.engineRPM, &f.turboPsi})
      *v = Synth(k++);
    // The store refuses present records that could not drive a car: asked
    // inputs beyond +-1 and spins beyond its bound. These fields are scaled
    // into range; they stay distinct.
    for (float* v : {&f.throttleP, &f.brakeP, &f.steerP, &f.handbrakeP, &f.clutchP, &f.nosP}) *v /= 1000.0f;
    // The largest angular value, in the last row, falls from about 205.4 to 20.5.
    for (float* v : {&f.angularVelocity.x, &f.angularVelocity.y, &f.angularVelocity.z}) *v /= 10.0f;
    // Gives -128, 0, 1, 2, 3, 4. The first is the lowest value of a signed byte, so a lost sign
    // shows up.
    f.gear = static_cast<std::int8_t>(i == 0 ? -128 : i - 1);
    // Gives 250 to 255, the top of the byte range, which a signed reading would turn negative.
    f.gearState = static_cast<std::uint8_t>((i - 6 + 256) % 256);
    // Gives 0xFFFF, 0xFFFD, 0xFFFB and so on down to 0xFFF5. The high byte stays set, so storing
    // the flags in 8 bits is noticed, and bit 0 stays set because 2 * i is even.
    f.flags = static_cast<std::uint16_t>(0xFFFF ^ (2 * i));
    clip->vehicleFrames.push_back(f);
  }
  // Record 1 is frame 0 of vehicle 1, before its first frame: absent, so it
  // may carry the values the store refuses in a present record.
  clip->vehicleFrames[1].flags &= static_cast<std::uint16_t>(~1u);
  // Edge values the file must carry bit for bit.
  clip->vehicleFrames[1].turboPsi = std::bit_cast<float>(0x7FC00000u);
  // Negative zero equals zero under ==, and the NaN set just above does not even equal itself, so
  // these values can be verified just by comparing bits.
  clip->vehicleFrames[1].velocity.x = -0.0f;
  clip->vehicleFrames[1].nosV = -std::numeric_limits<float>::infinity();
  // The smallest denormal turns into zero when denormals are flushed. Rows 2 and 3 belong to frame
  // 1, where both vehicles are present, so ordinary rows carry extreme values too.
  clip->vehicleFrames[2].engineRPM = std::numeric_limits<float>::denorm_min();
  clip->vehicleFrames[3].fuelV = std::numeric_limits<float>::max();

  for (int j = 0; j < 48; ++j) {
    VEXA_ReplayWheelFrame w;
    // Four numbers per wheel row: row 0 uses 175 to 178 and row 47 uses 363 to 366.
    w.rpm = Synth(175 + 4 * j);
    w.forwardSlip = Synth(176 + 4 * j);
    w.sidewaysSlip = Synth(177 + 4 * j);
    w.temperature = Synth(178 + 4 * j);
    // Runs through 0, 1, 2, 3, so the two lowest flag bits occur in each combination.
    w.flags = static_cast<std::uint8_t>(j % 4);
    clip->wheelFrames.push_back(w);
  }
  for (int j = 0; j < 3; ++j) {
    VEXA_ReplayPropFrame p;
    int k = 367 + 7 * j;
    for (float* v : {&p.position.x, &p.position.y, &p.position.z, &p.rotation.x, &p.rotation.y, &p.rotation.z,
                     &p.rotation.w})
      *v = Synth(k++);
    // The middle prop row is marked absent but still carries values, which must survive saving and
    // loading as well.
    p.present = j == 1 ? 0 : 1;
    clip->propFrames.push_back(p);
  }
  // Each event takes ten numbers from k on, one for each float it holds.
  const auto event = [](std::int64_t frame, std::int32_t slot, int k, std::int32_t filterFlags) {
    VEXA_ReplayEvent e;
    e.frame = frame;
    e.slot = slot;
    for (float* v : {&e.localPoint.x, &e.localPoint.y, &e.localPoint.z, &e.localNormal.x, &e.localNormal.y,
                     &e.localNormal.z, &e.localImpulse.x, &e.localImpulse.y, &e.localImpulse.z, &e.relativeVelocity})
      *v = Synth(k++);
    e.filterFlags = filterFlags;
    // Matches what a captured clip is expected to hold: CompareClipWithBuffer also requires -1
    // here.
    e.snapshotId = -1;
    return e;
  };
  // The two events differ in frame, slot and filter flags, so swapping them or mixing up these
  // integer fields gives a difference.
  clip->events = {event(0, 1, 388, 3), event(2, 0, 398, 1)};
  return clip;
}

// Equality of bits, not of values: a NaN matches the same NaN, while -0 and +0 differ. The vector,
// quaternion and record comparisons below build on this, without tolerance.
bool VEXA_ReplayProbe::Same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool VEXA_ReplayProbe::Same(Vector3 a, Vector3 b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }
bool VEXA_ReplayProbe::Same(Quaternion a, Quaternion b) {
  return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z) && Same(a.w, b.w);
}

// Returns the name of the first field that differs, or an empty string for identical records. A
// field added to the struct must be added here too, or its loss in a file goes unnoticed.
std::string VEXA_ReplayProbe::VehicleFrameDiff(const VEXA_ReplayVehicleFrame& a, const VEXA_ReplayVehicleFrame& b) {
  if (!Same(a.position, b.position)) return "position";
  if (!Same(a.rotation, b.rotation)) return "rotation";
  if (!Same(a.velocity, b.velocity)) return "velocity";
  if (!Same(a.angularVelocity, b.angularVelocity)) return "angularVelocity";
  // Pairs a field's name with a pointer to that member, so one loop can compare the input channels
  // and name the one that differs.
  struct Channel {
    const char* name;
    float VEXA_ReplayVehicleFrame::*field;
  };
  static constexpr Channel kInputs[] = {
      {"throttleP", &VEXA_ReplayVehicleFrame::throttleP},   {"brakeP", &VEXA_ReplayVehicleFrame::brakeP},
      {"steerP", &VEXA_ReplayVehicleFrame::steerP},         {"handbrakeP", &VEXA_ReplayVehicleFrame::handbrakeP},
      {"clutchP", &VEXA_ReplayVehicleFrame::clutchP},       {"nosP", &VEXA_ReplayVehicleFrame::nosP},
      {"throttleV", &VEXA_ReplayVehicleFrame::throttleV},   {"brakeV", &VEXA_ReplayVehicleFrame::brakeV},
      {"steerV", &VEXA_ReplayVehicleFrame::steerV},         {"handbrakeV", &VEXA_ReplayVehicleFrame::handbrakeV},
      {"clutchV", &VEXA_ReplayVehicleFrame::clutchV},       {"gearInputV", &VEXA_ReplayVehicleFrame::gearInputV},
      {"fuelV", &VEXA_ReplayVehicleFrame::fuelV},           {"nosV", &VEXA_ReplayVehicleFrame::nosV},
  };
  for (const Channel& c : kInputs)
    if (!Same(a.*c.field, b.*c.field)) return c.name;
  if (a.gear != b.gear) return "gear";
  if (a.gearState != b.gearState) return "gearState";
  if (!Same(a.engineRPM, b.engineRPM)) return "engineRPM";
  if (!Same(a.turboPsi, b.turboPsi)) return "turboPsi";
  if (a.flags != b.flags) return "flags";
  return {};
}

// Same contract as VehicleFrameDiff: the first differing field by name, empty when the rows match.
std::string VEXA_ReplayProbe::WheelFrameDiff(const VEXA_ReplayWheelFrame& a, const VEXA_ReplayWheelFrame& b) {
  if (!Same(a.rpm, b.rpm)) return "rpm";
  if (!Same(a.forwardSlip, b.forwardSlip)) return "forwardSlip";
  if (!Same(a.sidewaysSlip, b.sidewaysSlip)) return "sidewaysSlip";
  if (!Same(a.temperature, b.temperature)) return "temperature";
  if (a.flags != b.flags) return "flags";
  return {};
}

std::string VEXA_ReplayProbe::PropFrameDiff(const VEXA_ReplayPropFrame& a, const VEXA_ReplayPropFrame& b) {
  if (!Same(a.position, b.position)) return "position";
  if (!Same(a.rotation, b.rotation)) return "rotation";
  // Position and rotation are compared even when both rows are marked absent, so stale values in
  // absent rows must match as well.
  if (a.present != b.present) return "present";
  return {};
}

// Frame and snapshotId differences also print both numbers, since an offset between them tells
// more than the field name.
std::string VEXA_ReplayProbe::EventDiff(const VEXA_ReplayEvent& a, const VEXA_ReplayEvent& b) {
  if (a.frame != b.frame) return "frame " + ClipGateNum(a.frame) + "!=" + ClipGateNum(b.frame);
  if (a.slot != b.slot) return "slot";
  if (!Same(a.localPoint, b.localPoint)) return "localPoint";
  if (!Same(a.localNormal, b.localNormal)) return "localNormal";
  if (!Same(a.localImpulse, b.localImpulse)) return "localImpulse";
  if (!Same(a.relativeVelocity, b.relativeVelocity)) return "relativeVelocity";
  if (a.filterFlags != b.filterFlags) return "filterFlags";
  if (a.snapshotId != b.snapshotId) return "snapshotId " + ClipGateNum(a.snapshotId) + "!=" + ClipGateNum(b.snapshotId);
  return {};
}

// Compares header fields first, then the array sizes, then the rows, and stops at the first
// difference. The result reads like "vehicleFrames[3].fuelV"; an empty string means the clips
// match bit for bit. A null on either side counts as a difference, even when both are null.
std::string VEXA_ReplayProbe::ClipDiff(const VEXA_ReplayClip* a, const VEXA_ReplayClip* b) {
  if (a == nullptr || b == nullptr) return "null clip";
  if (a->name != b->name) return "name '" + a->name + "'!='" + b->name + "'";
  if (a->sceneName != b->sceneName) return "sceneName";
  if (a->createdUtcTicks != b->createdUtcTicks) return "createdUtcTicks";
  if (!Same(a->fixedDeltaTime, b->fixedDeltaTime)) return "fixedDeltaTime";
  if (a->frameCount != b->frameCount) return "frameCount";
  if (ClipGateJoinNames(a->vehicleNames) != ClipGateJoinNames(b->vehicleNames)) return "vehicleNames";
  if (ClipGateJoinInts(a->vehicleWheelCounts) != ClipGateJoinInts(b->vehicleWheelCounts)) return "vehicleWheelCounts";
  if (ClipGateJoinInts(a->vehicleFirstFrame) != ClipGateJoinInts(b->vehicleFirstFrame)) return "vehicleFirstFrame";
  if (ClipGateJoinInts(a->vehicleLastFrame) != ClipGateJoinInts(b->vehicleLastFrame)) return "vehicleLastFrame";
  if (ClipGateJoinNames(a->propPaths) != ClipGateJoinNames(b->propPaths)) return "propPaths";
  // The four size checks must stay ahead of the row loops, which run over the first clip's size
  // and index the second clip with it.
  if (a->vehicleFrames.size() != b->vehicleFrames.size()) return "vehicleFrames.Length";
  if (a->wheelFrames.size() != b->wheelFrames.size()) return "wheelFrames.Length";
  if (a->propFrames.size() != b->propFrames.size()) return "propFrames.Length";
  if (a->events.size() != b->events.size()) return "events.Length";
  // Takes the comparison function as a parameter, so one loop serves the four record types and
  // puts the array name and index in front of the field.
  const auto records = [](const char* array, const auto& x, const auto& y, auto diff) -> std::string {
    for (std::size_t i = 0; i < x.size(); ++i)
      if (std::string d = diff(x[i], y[i]); !d.empty())
        return std::string(array) + "[" + ClipGateNum(static_cast<std::int64_t>(i)) + "]." + d;
    return {};
  };
  if (std::string d = records("vehicleFrames", a->vehicleFrames, b->vehicleFrames, VehicleFrameDiff); !d.empty())
    return d;
  if (std::string d = records("wheelFrames", a->wheelFrames, b->wheelFrames, WheelFrameDiff); !d.empty()) return d;
  if (std::string d = records("propFrames", a->propFrames, b->propFrames, PropFrameDiff); !d.empty()) return d;
  return records("events", a->events, b->events, EventDiff);
}

// ---------------------------------------------------------------------------
// Paths and book-keeping

std::string VEXA_ReplayProbe::ProbeClipPath(std::string_view baseName) {
  // Finds a free path for a file that a gate writes itself instead of through Save. The folder is
  // created first if needed. Nothing is reserved: until the file is written, a second call with
  // the same name returns the same path.
  const fs::path folder = VEXA_ReplayClipIO::Folder();
  platform::Files::CreateDirectory(folder);
  const std::string base(baseName);
  // The name is made file-safe, so it names a file directly in the clip folder.
  fs::path candidate = platform::Files::PathInFolder(folder, base + VEXA_ReplayClipIO::Extension);
  // Tries "name", then "name (2)", then "name (3)", until no such file exists, so an existing clip
  // is not overwritten.
  for (int n = 2; platform::Files::FileExists(candidate); ++n)
    candidate = platform::Files::PathInFolder(folder, base + " (" + ClipGateNum(n) + ")" + VEXA_ReplayClipIO::Extension);
  return candidate.string();
}

// A null pointer stands for a file that could not be read, so two nulls are unequal rather than a
// match.
bool VEXA_ReplayProbe::BytesEqual(const std::vector<std::uint8_t>* a, const std::vector<std::uint8_t>* b) {
  if (a == nullptr || b == nullptr || a->size() != b->size()) return false;
  return std::equal(a->begin(), a->end(), b->begin());
}

// Returns the position of the path in the list, or -1 for a null list, an empty path or no match.
// Both sides are made absolute and compared without regard to case, so a different spelling of one
// path is still found.
int VEXA_ReplayProbe::IndexOfPath(const std::vector<std::string>* paths, const std::string& path) {
  if (paths == nullptr || path.empty()) return -1;
  const std::string wanted = ClipGateFullPath(path);
  for (std::size_t i = 0; i < paths->size(); ++i) {
    const std::string& entry = (*paths)[i];
    if (!entry.empty() && ClipGateSameIgnoringCase(ClipGateFullPath(entry), wanted)) return static_cast<int>(i);
  }
  return -1;
}

// Sorts the listed files into three counts that add up to the list's size: deleted now, already
// gone, and left behind because Delete refused. Files that are not in the list are not looked at.
void VEXA_ReplayProbe::DeleteProbeClipFiles() {
  const std::size_t listed = probeClipFiles.size();
  int deleted = 0, gone = 0, left = 0;
  for (const fs::path& file : probeClipFiles) {
    if (!platform::Files::FileExists(file)) {
      ++gone;
      continue;
    }
    if (VEXA_ReplayClipIO::Delete(file.string())) ++deleted;
    else ++left;
  }
  // Cleared even when files were left behind, so a second call does not try them again and adds no
  // metric.
  probeClipFiles.clear();

  bool emptyFolderRemoved = false;
  // The folder goes just when the probe created it and it is empty; a clip from elsewhere keeps it
  // alive. An error while looking inside counts as not empty.
  if (clipFolderCreatedByProbe) {
    const fs::path folder = VEXA_ReplayClipIO::Folder();
    std::error_code ec;
    if (platform::Files::DirectoryExists(folder) && fs::is_empty(folder, ec) && !ec) {
      const platform::FileStatus removed = platform::Files::DeleteDirectory(folder);
      if (removed.ok()) emptyFolderRemoved = true;
      else
        platform::Debug::LogWarning("VEXA_ReplayProbe: could not remove the empty clip folder: " + removed.message,
                                    this);
    }
  }
  // Reset whatever the outcome, so a later call cannot remove a folder that the probe did not
  // create anew.
  clipFolderCreatedByProbe = false;
  if (listed > 0)
    AddMetric("clip.cleanup", ClipGateNum(static_cast<std::int64_t>(listed)) + " probe clip files: deleted " +
                                  ClipGateNum(deleted) + ", already deleted by a gate " + ClipGateNum(gone) +
                                  ", left behind " + ClipGateNum(left) +
                                  "; emptyFolderRemoved=" + FormatBool(emptyFolderRemoved));
}

// ---------------------------------------------------------------------------
// The round-trip gate

VEXA_ReplayProbe::ClipBufferComparison VEXA_ReplayProbe::CompareClipWithBuffer(const VEXA_ReplayClip& clip,
                                                                              int vehicle, VEXA_ReplayBuffer& buffer,
                                                                              int slot, std::int64_t slotFirstFrame) {
  // Compares one vehicle's rows and events in the clip with one slot of the ring buffer and
  // returns counts plus the first difference found. A vehicle or slot out of range gives an
  // untouched result, which the caller recognises by framesCompared being 0.
  ClipBufferComparison out;
  const std::int64_t V = clip.VehicleCount();
  if (vehicle < 0 || vehicle >= V || slot < 0) return out;
  // The clip is taken to end at the buffer's newest frame. With newest frame 999 and 600 clip
  // frames, the start is 999 + 1 - 600 = 400, so clip frame 0 is buffer frame 400. The buffer must
  // not record between the capture and this call, or the rows shift.
  const std::int64_t start = buffer.NewestFrame() + 1 - clip.frameCount;
  for (std::int64_t k = 0; k < clip.frameCount; ++k) {
    // Rows are stored frame by frame with the vehicles side by side: with 2 vehicles, vehicle 1 in
    // frame 3 is row 3 * 2 + 1 = 7.
    const std::size_t row = static_cast<std::size_t>(k * V + vehicle);
    if (row >= clip.vehicleFrames.size()) break;
    const VEXA_ReplayVehicleFrame& recorded = clip.vehicleFrames[row];
    const std::int64_t frame = start + k;
    // The slot may have belonged to another vehicle before slotFirstFrame, so older frames must
    // not be compared. Contains is asked before Vehicle because a frame may already have left the
    // ring.
    if (frame >= slotFirstFrame && buffer.Contains(frame) && buffer.Vehicle(frame, slot).Present()) {
      ++out.framesCompared;
      if (const std::string d = VehicleFrameDiff(buffer.Vehicle(frame, slot), recorded); !d.empty()) {
        // Keeps the text of the first difference and just counts the rest, using the clip's frame
        // number rather than the buffer's.
        if (out.mismatches == 0 && out.first.empty()) out.first = "frame " + ClipGateNum(k) + " " + d;
        ++out.mismatches;
      }
    } else if (recorded.Present()) {
      // Where the buffer holds no valid record of this vehicle, the clip's row must be marked
      // absent. A present row here would be a previous occupant's data or a stale one.
      ++out.absentMarkedPresent;
    }
  }

  // A cursor through the clip's events of this vehicle, in order.
  std::size_t cursor = 0;
  // Returns the index of the next event of this vehicle at or after the given one, or the size of
  // the list when there is none.
  const auto nextOfVehicle = [&clip, vehicle](std::size_t from) {
    while (from < clip.events.size() && clip.events[from].slot != vehicle) ++from;
    return from;
  };
  // Shares the first-difference text with the row comparison, so a row mismatch found earlier
  // keeps its place.
  const auto noteEventMismatch = [&out](std::string text) {
    if (out.first.empty()) out.first = std::move(text);
    ++out.eventMismatches;
  };
  // Walks the buffer's events in order and expects the clip to hold the same ones in the same
  // order.
  for (std::int32_t i = 0; i < buffer.EventCount(); ++i) {
    const VEXA_ReplayEvent& source = buffer.EventAt(i);
    if (source.slot != slot || source.frame < start || source.frame < slotFirstFrame) continue;
    ++out.bufferEvents;
    // The expected event is the buffer's own with the changes a clip makes: frame relative to the
    // start (450 becomes 50 when the start is 400), slot replaced by the vehicle index, and
    // snapshot id dropped.
    VEXA_ReplayEvent expected = source;
    expected.frame = source.frame - start;
    expected.slot = vehicle;
    // An event with a snapshot caused damage. The id has no meaning outside the buffer's session,
    // so the clip must carry this fact as a flag instead.
    if (source.snapshotId >= 0) {
      expected.filterFlags |= VEXA_ReplayClip::ImpactFlagDamaging;
      ++out.damaging;
    }
    expected.snapshotId = -1;
    cursor = nextOfVehicle(cursor);
    if (cursor >= clip.events.size()) {
      noteEventMismatch("event " + ClipGateNum(i) + " missing from the clip");
      continue;
    }
    if (const std::string d = EventDiff(expected, clip.events[cursor]); !d.empty())
      noteEventMismatch("event " + ClipGateNum(i) + " " + d);
    // Moves on after a mismatch too, so events are paired one to one. One event missing in the
    // middle therefore makes the pairs after it differ as well.
    ++cursor;
  }
  // The loop above cannot see surplus events at the end of the clip, so the totals are compared
  // separately.
  int clipEvents = 0;
  for (const VEXA_ReplayEvent& e : clip.events) clipEvents += e.slot == vehicle ? 1 : 0;
  if (clipEvents != out.bufferEvents)
    noteEventMismatch("clip events of the vehicle " + ClipGateNum(clipEvents) + "!=" + ClipGateNum(out.bufferEvents));
  return out;
}

void VEXA_ReplayProbe::RunClipRoundTripGate() {
  VEXA_ReplayDirector* d = director.get();
  // The capture is compared with the live buffer, so the gate refuses to start during a replay
  // instead of giving a misleading result.
  if (d == nullptr || VEXA_ReplayDirector::IsActive()) {
    Check(kClipRoundTripGate, false, "no director, or a replay is still active", kClipRoundTripWhatFails);
    return;
  }
  const VEXA_CarController* vehicle = car.get();
  const std::string carName = vehicle != nullptr ? vehicle->gameObject().name() : std::string("none");

  std::string captureError;
  // Captured first and compared further down without a wait, so the buffer's newest frame is still
  // the clip's last one.
  const std::unique_ptr<VEXA_ReplayClip> clip = d->CaptureClip("VEXA_ReplayProbe roundtrip", captureError);
  VEXA_ReplayCapture* capture = d->Capture();
  VEXA_ReplayBuffer* buffer = d->Buffer();
  const int slot = capture != nullptr ? capture->SlotOf(vehicle) : -1;
  // Position of the probe's car in the clip, found by name. It stays -1 when no name matches,
  // which fails the gate.
  int vi = -1;
  if (clip != nullptr)
    for (std::size_t i = 0; i < clip->vehicleNames.size(); ++i)
      if (clip->vehicleNames[i] == carName) {
        vi = static_cast<int>(i);
        break;
      }

  // If the clip, car, slot or buffer is missing, the comparison is skipped. The gate asks for
  // framesCompared above 0, so a skipped comparison cannot pass as one without mismatches.
  ClipBufferComparison rows;
  if (clip != nullptr && vi >= 0 && slot >= 0 && buffer != nullptr)
    rows = CompareClipWithBuffer(*clip, vi, *buffer, slot, capture->SlotFirstFrame(slot));

  // Save and load the captured clip.
  std::string savedPath, saveError, loadError;
  const bool saved = clip != nullptr && VEXA_ReplayClipIO::Save(clip.get(), savedPath, saveError);
  if (clip == nullptr) saveError = "no clip";
  // Listed before the load is tried, so the clean-up finds the file even when loading fails.
  if (saved) probeClipFiles.emplace_back(savedPath);
  std::unique_ptr<VEXA_ReplayClip> loaded;
  const bool wasLoaded = saved && VEXA_ReplayClipIO::Load(savedPath, loaded, loadError) && loaded != nullptr;
  // Starts from "not loaded" rather than an empty text, because an empty difference means success.
  const std::string diff = wasLoaded ? ClipDiff(clip.get(), loaded.get()) : std::string("not loaded");
  // Printed for the reader; the pass condition relies on the full difference, which covers these
  // names too.
  const bool namesEqual = wasLoaded && loaded->name == clip->name &&
                          ClipGateJoinNames(loaded->vehicleNames) == ClipGateJoinNames(clip->vehicleNames);

  // The synthetic clip, the same way.
  const std::unique_ptr<VEXA_ReplayClip> synthetic = SyntheticClip();
  std::string syntheticPath, syntheticError;
  std::unique_ptr<VEXA_ReplayClip> syntheticLoaded;
  // The synthetic clip reaches fields and extreme values that a short recorded drive may not
  // produce, so it goes through the same save and load.
  const bool syntheticSaved = VEXA_ReplayClipIO::Save(synthetic.get(), syntheticPath, syntheticError);
  if (syntheticSaved) probeClipFiles.emplace_back(syntheticPath);
  const bool syntheticRead =
      syntheticSaved && VEXA_ReplayClipIO::Load(syntheticPath, syntheticLoaded, syntheticError) && syntheticLoaded;
  const std::string syntheticDiff = syntheticRead ? ClipDiff(synthetic.get(), syntheticLoaded.get())
                                                  : "not loaded (" + syntheticError + ")";

  // Damaged copies of the saved file.
  bool versionBytes = false, threw = false;
  // Left at their defaults, these count as not refused, so damaged copies that were never made
  // fail the gate.
  ClipGateRefusal newer, truncated, huge;
  std::string thrown;
  if (saved) {
    // Exceptions from reading, writing or loading end up in the report as a failure instead of
    // leaving the method, and the results gathered so far are still printed.
    try {
      const std::unique_ptr<std::vector<std::uint8_t>> bytes = ClipGateReadBytes(savedPath);
      if (bytes == nullptr) throw std::runtime_error("the saved clip could not be read back");
      const std::vector<std::uint8_t>& b = *bytes;
      const std::size_t L = b.size();
      // The format version sits at offsets 8 and 9 with the low byte first, so version 1 reads 1,
      // 0. A file of 10 bytes or less leaves this false and fails the gate even though the damaged
      // copies are then skipped.
      versionBytes = L > 10 && b[8] == 1 && b[9] == 0;
      // Writes one damaged copy under a free name, adds it to the clean-up list and returns its
      // path. A failed write throws to the handler below, so an absent file is not mistaken for a
      // refused one.
      const auto writeDamaged = [this](const char* baseName, const std::vector<std::uint8_t>& content) {
        const std::string path = ProbeClipPath(baseName);
        const platform::FileStatus written = platform::Files::WriteAllBytes(path, content);
        if (!written.ok()) throw std::runtime_error("writing " + path + " failed: " + written.message);
        probeClipFiles.emplace_back(path);
        return path;
      };
      if (L > 10) {
        // Changes just the version, to 99; the rest stays valid, so a loader that ignores the
        // version would accept this file.
        std::vector<std::uint8_t> newerBytes = b;
        newerBytes[8] = 99;
        newerBytes[9] = 0;
        newer = ClipGateLoadDamaged(writeDamaged("VEXA_ReplayProbe newer-format", newerBytes));
        // Cuts the file in half: 1001 bytes become the first 500, and the header stays intact.
        truncated = ClipGateLoadDamaged(
            writeDamaged("VEXA_ReplayProbe truncated", std::vector<std::uint8_t>(b.begin(), b.begin() + L / 2)));
        // Keeps the 10 bytes up to the name's length prefix, replaces the one-byte prefix with a
        // five-byte one announcing a huge string, and appends the rest unchanged. The file grows
        // by 4 bytes. This relies on the captured clip's name being short enough for a prefix of
        // one byte.
        std::vector<std::uint8_t> hugeBytes(b.begin(), b.begin() + 10);
        hugeBytes.insert(hugeBytes.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x07});
        hugeBytes.insert(hugeBytes.end(), b.begin() + 11, b.end());
        huge = ClipGateLoadDamaged(writeDamaged("VEXA_ReplayProbe huge-string-prefix", hugeBytes));
      }
    } catch (const std::exception& e) {
      threw = true;
      thrown = ClipGateThrown(e);
    }
  }
  // The error text is checked as well, because a loader that refused the file for some unrelated
  // reason would not prove that it looks at the version.
  const bool newerRefused = newer.refused && newer.error.find("newer format") != std::string::npos;
  // Three conditions: refused, refused because of the string length, and less than 1048576 bytes
  // allocated. The last one catches a loader that sizes its buffer first and notices the error
  // afterwards.
  const bool hugeRefused = huge.refused && huge.error.find("string length") != std::string::npos &&
                           huge.allocated < kClipLoadAllocationLimit;

  // The truncated copy needs just a refusal, whatever the message, since the cut can fall in the
  // middle of different fields.
  const bool pass = clip != nullptr && vi >= 0 && slot >= 0 && rows.framesCompared > 0 && rows.mismatches == 0 &&
                    rows.absentMarkedPresent == 0 && rows.eventMismatches == 0 && saved && wasLoaded && diff.empty() &&
                    syntheticRead && syntheticDiff.empty() && versionBytes && newerRefused && truncated.refused &&
                    hugeRefused && !threw;

  // The text is built for passes and failures alike, so a null clip needs its own branch with the
  // capture error.
  std::string detail = "clip=";
  if (clip != nullptr)
    detail += ClipGateNum(clip->frameCount) + " frames x " + ClipGateNum(clip->VehicleCount()) + " vehicles x " +
              ClipGateNum(clip->PropCount()) + " props, " + ClipGateNum(static_cast<std::int64_t>(clip->events.size())) +
              " events, step " + platform::FormatFloat(clip->fixedDeltaTime);
  else
    detail += "null (" + captureError + ")";
  detail += " vehicle[" + ClipGateNum(vi) + "]='" + carName + "' slot=" + ClipGateNum(slot) +
            " | fromBuffer: framesCompared=" + ClipGateNum(rows.framesCompared) +
            " mismatches=" + ClipGateNum(rows.mismatches) + " absentMarkedPresent=" + ClipGateNum(rows.absentMarkedPresent) +
            " bufferEvents=" + ClipGateNum(rows.bufferEvents) + " (damaging, flagged " +
            ClipGateNum(VEXA_ReplayClip::ImpactFlagDamaging) + ": " + ClipGateNum(rows.damaging) +
            ") eventMismatches=" + ClipGateNum(rows.eventMismatches) + (rows.first.empty() ? "" : " first=" + rows.first) +
            " | save/load: saved=" + FormatBool(saved) + (saved ? "" : " (" + saveError + ")") +
            " loaded=" + FormatBool(wasLoaded) + (wasLoaded || !saved ? "" : " (" + loadError + ")") + " diff='" + diff +
            "' namesEqual=" + FormatBool(namesEqual) + " | synthetic every-field clip: diff='" + syntheticDiff +
            "' | version bytes at offset 8 = 1,0: " + FormatBool(versionBytes) +
            "; version 99 rejected=" + FormatBool(newerRefused) + " error='" + newer.error +
            "' | truncated rejected=" + FormatBool(truncated.refused) + " error='" + truncated.error +
            "' | name length prefix FF FF FF FF 07 rejected=" + FormatBool(hugeRefused) + " error='" + huge.error +
            "' loadAllocated=" + ClipGateNum(static_cast<std::int64_t>(huge.allocated)) +
            " B (limit 1 MiB) threw=" + FormatBool(threw) + (threw ? " " + thrown : "");
  Check(kClipRoundTripGate, pass, detail, kClipRoundTripWhatFails);
}

// ---------------------------------------------------------------------------
// The file gate

void VEXA_ReplayProbe::RunClipIOGate() {
  // The whole gate runs inside one handler, because throwing on bad input is among the failures it
  // looks for. A throw is then reported as a failed gate and the probe goes on.
  try {
    const std::unique_ptr<VEXA_ReplayClip> clip = SyntheticClip();
    // Colon, question mark and asterisk are not allowed in Windows file names, so saving works
    // there just when the name is sanitised.
    clip->name = "VEXA_ReplayProbe io:test?*";
    std::string firstPath, secondPath, firstError, secondError;
    const bool firstSaved = VEXA_ReplayClipIO::Save(clip.get(), firstPath, firstError);
    std::unique_ptr<std::vector<std::uint8_t>> firstBytes;
    if (firstSaved) {
      probeClipFiles.emplace_back(firstPath);
      // Read before the second save, as the reference for showing that this save did not touch the
      // first file.
      firstBytes = ClipGateReadBytes(firstPath);
    }
    // The name stays the same while the content changes by one tick. If the second save overwrote
    // the first file, the byte comparison would show it.
    clip->createdUtcTicks += 1;
    const bool secondSaved = VEXA_ReplayClipIO::Save(clip.get(), secondPath, secondError);
    if (secondSaved) probeClipFiles.emplace_back(secondPath);

    const std::string sanitized = VEXA_ReplayClipIO::SanitizeFileName(clip->name);
    // Checks the sanitised name against the platform's own list of refused characters instead of a
    // fixed expected text.
    const bool clean = std::none_of(sanitized.begin(), sanitized.end(), platform::Files::IsInvalidFileNameChar);

    // Windows device names are reserved in any case and also with an extension, so "Com9.final"
    // needs a prefix as well. "nul " loses its trailing space and then counts as reserved, while
    // CONSOLE, COM10 and "my con" merely contain such a name and stay as they are.
    std::vector<std::string> reserved;
    for (const char* name : {"con", "LPT1", "Com9.final", "nul ", "CONSOLE", "COM10", "my con"})
      reserved.push_back(VEXA_ReplayClipIO::SanitizeFileName(name));
    const std::string reservedJoined = ClipGateJoinNames(reserved);
    const bool reservedOk = reservedJoined == "_con|_LPT1|_Com9.final|_nul|CONSOLE|COM10|my con";

    const std::string firstName = firstSaved ? fs::path(firstPath).filename().string() : std::string();
    const std::string secondName = secondSaved ? fs::path(secondPath).filename().string() : std::string();
    // The second file must have the first one's stem plus " (2)", so a unique name of another form
    // fails as well.
    const bool uniqueNames = firstSaved && secondSaved && firstPath != secondPath &&
                             fs::path(firstPath).stem().string() == sanitized &&
                             fs::path(secondPath).stem().string() == sanitized + " (2)";

    bool firstUntouched = false, listNewestFirst = false;
    if (firstSaved && secondSaved) {
      const std::unique_ptr<std::vector<std::uint8_t>> now = ClipGateReadBytes(firstPath);
      // False as well when either read failed, since a missing file is not an untouched one.
      firstUntouched = BytesEqual(now.get(), firstBytes.get());
      // Two saves in quick succession can end up with the same write time. Setting the first file
      // back by 30 s gives the listing a clear order to show.
      platform::Files::SetLastWriteTime(firstPath, std::chrono::system_clock::now() - std::chrono::seconds(30));
      const std::vector<std::string> listed = VEXA_ReplayClipIO::List();
      // The folder may hold other clips, so the two are looked up and just their relative order is
      // checked: the newer one must have the smaller index.
      const int firstIndex = IndexOfPath(&listed, firstPath);
      const int secondIndex = IndexOfPath(&listed, secondPath);
      listNewestFirst = firstIndex >= 0 && secondIndex >= 0 && secondIndex < firstIndex;
    }

    // Must come after the listing, which needs both files. Success needs the return value and the
    // file's absence, so a Delete that merely claims success is caught.
    const bool deleted = secondSaved && VEXA_ReplayClipIO::Delete(secondPath) && !platform::Files::FileExists(secondPath);
    // Relies on the line above having removed the file: deleting it a second time must report
    // false.
    const bool deleteAgainRefused = secondSaved && !VEXA_ReplayClipIO::Delete(secondPath);

    // Placed directly in the clip folder, so the extension is what has to keep Delete away from
    // it.
    const fs::path foreign = VEXA_ReplayClipIO::Folder() / "VEXA_ReplayProbe foreign.txt";
    bool nonClipFileKept = false;
    // If the text file cannot be written, nonClipFileKept stays false and the gate fails rather
    // than skipping the check.
    if (platform::Files::WriteAllText(foreign, "not a clip").ok()) {
      // Listed in case a later step throws. The gate removes the file itself with the plain file
      // function, since the clip Delete used by the clean-up is expected to refuse it.
      probeClipFiles.push_back(foreign);
      nonClipFileKept = !VEXA_ReplayClipIO::Delete(foreign.string()) && platform::Files::FileExists(foreign);
      platform::Files::DeleteFile(foreign);
    }

    std::string nullPath, nullError;
    // Saving a null clip must return false, explain itself and leave the path empty, so that a
    // caller cannot take the path for a written file.
    const bool saveNull = !VEXA_ReplayClipIO::Save(nullptr, nullPath, nullError) && !nullError.empty() &&
                          nullPath.empty();
    std::string missingError;
    std::unique_ptr<VEXA_ReplayClip> missing;
    const std::string missingPath =
        (VEXA_ReplayClipIO::Folder() / "VEXA_ReplayProbe does-not-exist.vexareplay").string();
    // A missing file must give a false return, no clip and an error text; a thrown exception would
    // go to the handler below and fail the gate.
    const bool loadMissing = !VEXA_ReplayClipIO::Load(missingPath, missing, missingError) && missing == nullptr &&
                             !missingError.empty();

    const bool pass = firstSaved && secondSaved && clean && reservedOk && uniqueNames && firstUntouched &&
                      listNewestFirst && deleted && deleteAgainRefused && nonClipFileKept && saveNull && loadMissing;
    Check(kClipIOGate, pass,
          "saved=" + FormatBool(firstSaved) + "/" + FormatBool(secondSaved) + " files='" + firstName + "','" +
              secondName + "' sanitized='" + sanitized + "' clean=" + FormatBool(clean) + " reserved '" +
              reservedJoined + "' ok=" + FormatBool(reservedOk) + " uniqueNames=" + FormatBool(uniqueNames) +
              " firstUntouched=" + FormatBool(firstUntouched) + " listNewestFirst=" + FormatBool(listNewestFirst) +
              " deleted=" + FormatBool(deleted) + " deleteAgainRefused=" + FormatBool(deleteAgainRefused) +
              " nonClipFileKept=" + FormatBool(nonClipFileKept) + " saveNull=" + FormatBool(saveNull) + " ('" +
              nullError + "') loadMissing=" + FormatBool(loadMissing) + " ('" + missingError + "')",
          kClipIOWhatFails);
  } catch (const std::exception& e) {
    // The single results are out of scope here, so the report holds the exception's type and
    // message alone.
    Check(kClipIOGate, false, "threw " + ClipGateThrown(e), kClipIOWhatFails);
  }
}

}  // namespace QuorvaneGames
