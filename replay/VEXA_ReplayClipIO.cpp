/*
 * Turns a stretch of the replay buffer into a self-contained clip, stores clips as binary files in
 * one folder and turns a loaded clip back into a buffer for playback. Saving runs FromBuffer, then
 * Save, which validates, serialises with ToBytes and writes under a free name. Loading runs Load,
 * then FromBytes, which parses, checks the length trailer and validates before handing the clip
 * over. ToBuffer then fills a new buffer. The writing and reading helpers mirror each other field
 * by field, so both sides have to change together. Failures come back as a false or null result,
 * mostly with a reason text.
 */
#include "vexa/replay/VEXA_ReplayClipIO.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/app/time_format.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/binary_io.h"
#include "vexa/platform/storage/files.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"

namespace QuorvaneGames {

namespace fs = std::filesystem;

namespace {

// Names Windows keeps for devices; a file cannot normally carry one of them, even with an
// extension. They are stored in upper case because IsReservedStem raises only the tested name
// before comparing.
constexpr std::array<const char*, 22> kReservedNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// A refusal of the file's contents; its text is the reason Load reports.
struct ClipReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A fixed ASCII set, so trimming does not depend on the current locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The result is a view into the caller's text, so that text must outlive it. Text made only of
// white space gives an empty view.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Bits-level finiteness (exponent not all set), independent of fast-math.
bool Finite(float value) { return (std::bit_cast<std::uint32_t>(value) & 0x7F800000u) != 0x7F800000u; }
// A vector or quaternion is finite only if every component is, so one bad component is enough to
// refuse the record.
bool Finite(const platform::Vector3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const platform::Quaternion& q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }
// The limit applies to each axis by itself, not to the distance from the origin. A NaN fails too,
// because it compares false with everything.
bool WithinRange(const platform::Vector3& v) {
  const float m = VEXA_ReplayClipIO::MaxPositionMeters;
  return std::fabs(v.x) <= m && std::fabs(v.y) <= m && std::fabs(v.z) <= m;
}

std::string Num(std::int64_t value) { return std::to_string(value); }

// Squared lengths in double: a float component near its range would overflow
// a float sum.
double LengthSqr(const platform::Quaternion& q) {
  // The components are widened before they are multiplied. A component of 1e30 squares to 1e60,
  // which a double holds but a float would turn into infinity.
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  return x * x + y * y + z * z + w * w;
}
double LengthSqr(const platform::Vector3& v) {
  const double x = v.x, y = v.y, z = v.z;
  return x * x + y * y + z * z;
}

// A squared rotation length Validate accepts (NaN fails).
bool UsableRotation(double lengthSqr) {
  // Validate uses this to refuse a rotation and UnitRotation uses it to decide whether it can
  // divide by the length, so a rotation that passes the one can be normalised by the other.
  return std::isfinite(lengthSqr) && lengthSqr >= VEXA_ReplayClipIO::MinRotationLengthSqr;
}

// The float channels of a vehicle record besides its pose and velocities,
// by field name; the first six are the asked inputs.
struct VehicleChannel {
  const char* name;
  float VEXA_ReplayVehicleFrame::*field;
};
// RecordProblem range-checks exactly the first six entries of the table below, so an asked input
// has to stay in front of the other channels. Moving throttleV among them would put a limit on it
// that it does not have now.
constexpr std::size_t kAskedInputs = 6;
// This table serves the checks and their messages only. The order in the file is set separately by
// WriteVehicleFrame and ReadVehicleFrame, so a new channel has to be added in all three places.
constexpr std::array<VehicleChannel, 16> kVehicleChannels = {{
    {"throttleP", &VEXA_ReplayVehicleFrame::throttleP},
    {"brakeP", &VEXA_ReplayVehicleFrame::brakeP},
    {"steerP", &VEXA_ReplayVehicleFrame::steerP},
    {"handbrakeP", &VEXA_ReplayVehicleFrame::handbrakeP},
    {"clutchP", &VEXA_ReplayVehicleFrame::clutchP},
    {"nosP", &VEXA_ReplayVehicleFrame::nosP},
    {"throttleV", &VEXA_ReplayVehicleFrame::throttleV},
    {"brakeV", &VEXA_ReplayVehicleFrame::brakeV},
    {"steerV", &VEXA_ReplayVehicleFrame::steerV},
    {"handbrakeV", &VEXA_ReplayVehicleFrame::handbrakeV},
    {"clutchV", &VEXA_ReplayVehicleFrame::clutchV},
    {"gearInputV", &VEXA_ReplayVehicleFrame::gearInputV},
    {"fuelV", &VEXA_ReplayVehicleFrame::fuelV},
    {"nosV", &VEXA_ReplayVehicleFrame::nosV},
    {"engineRPM", &VEXA_ReplayVehicleFrame::engineRPM},
    {"turboPsi", &VEXA_ReplayVehicleFrame::turboPsi},
}};

struct WheelChannel {
  const char* name;
  float VEXA_ReplayWheelFrame::*field;
};
constexpr std::array<WheelChannel, 4> kWheelChannels = {{
    {"rpm", &VEXA_ReplayWheelFrame::rpm},
    {"forwardSlip", &VEXA_ReplayWheelFrame::forwardSlip},
    {"sidewaysSlip", &VEXA_ReplayWheelFrame::sidewaysSlip},
    {"temperature", &VEXA_ReplayWheelFrame::temperature},
}};

// Why a present vehicle record (with its eight wheel records) cannot drive a
// live car; empty when it can. Pose and velocities are known finite here.
std::string RecordProblem(const VEXA_ReplayVehicleFrame& f, const VEXA_ReplayWheelFrame* wheels) {
  using IO = VEXA_ReplayClipIO;
  // The finiteness checks come first, so the range checks further down can report a plain number.
  // The first problem found ends the search, and the rest of the record is not looked at.
  for (const VehicleChannel& c : kVehicleChannels)
    if (!Finite(f.*c.field)) return std::string("a non-finite ") + c.name + " (" + platform::FormatFloat(f.*c.field) + ")";
  // All eight wheel records are checked, whatever the vehicle's wheel count is, so unused wheel
  // records must hold finite numbers too.
  for (std::int32_t w = 0; w < VEXA_ReplayClip::WheelsPerVehicle; ++w)
    for (const WheelChannel& c : kWheelChannels)
      if (!Finite(wheels[w].*c.field))
        return "a non-finite " + std::string(c.name) + " on wheel " + Num(w) + " (" +
               platform::FormatFloat(wheels[w].*c.field) + ")";
  if (const double q = LengthSqr(f.rotation); !UsableRotation(q))
    return "a rotation of squared length " + platform::FormatFloat(static_cast<float>(q)) + " (at least " +
           platform::FormatFloat(static_cast<float>(IO::MinRotationLengthSqr)) + ")";
  // The comparison is written as !(v <= limit) rather than v > limit, so that a NaN length would
  // count as a problem instead of slipping through.
  if (const double v = std::sqrt(LengthSqr(f.velocity)); !(v <= IO::MaxSpeed))
    return "a velocity of length " + platform::FormatFloat(static_cast<float>(v)) + " m/s (at most " +
           platform::FormatFloat(static_cast<float>(IO::MaxSpeed)) + " m/s)";
  if (const double w = std::sqrt(LengthSqr(f.angularVelocity)); !(w <= IO::MaxAngularSpeed))
    return "an angularVelocity of length " + platform::FormatFloat(static_cast<float>(w)) + " rad/s (at most " +
           platform::FormatFloat(static_cast<float>(IO::MaxAngularSpeed)) + " rad/s)";
  // Only the asked inputs have a range here; the remaining channels of the table just have to be
  // finite.
  for (std::size_t i = 0; i < kAskedInputs; ++i) {
    const float value = f.*kVehicleChannels[i].field;
    if (!(std::fabs(value) <= IO::MaxInput))
      return std::string("an input ") + kVehicleChannels[i].name + " of " + platform::FormatFloat(value) +
             " (within -1 – 1)";
  }
  return {};
}

// --- writing -----------------------------------------------------------------

void WriteString(platform::BinaryWriter& w, const std::string& text) {
  // The length goes first in groups of seven bits, lowest group first, with the top bit set on
  // each byte that has a successor. A length of 300 gives 0xAC (44 with the top bit) and then
  // 0x02, since 44 + 2 x 128 = 300. An empty string still writes one zero byte, which is why
  // ReadBody counts at least one byte per string.
  std::uint64_t length = text.size();
  do {
    std::uint8_t byte = static_cast<std::uint8_t>(length & 0x7F);
    length >>= 7;
    if (length != 0) byte |= 0x80;
    w.WriteU8(byte);
  } while (length != 0);
  w.WriteBytes(text.data(), text.size());
}

void WriteVector(platform::BinaryWriter& w, const platform::Vector3& v) {
  w.WriteF32(v.x);
  w.WriteF32(v.y);
  w.WriteF32(v.z);
}

void WriteQuaternion(platform::BinaryWriter& w, const platform::Quaternion& q) {
  w.WriteF32(q.x);
  w.WriteF32(q.y);
  w.WriteF32(q.z);
  w.WriteF32(q.w);
}

// The counterpart of ReadCount: counts are signed 32-bit in the file, so an array must not hold
// more than 2147483647 elements.
void WriteCount(platform::BinaryWriter& w, std::size_t count) { w.WriteI32(static_cast<std::int32_t>(count)); }

// The order of the writes is the file format. One record takes 120 bytes: 13 floats of pose and
// velocities (52), 14 channel floats (56), the gear and its state (2), two more floats (8) and the
// flags (2). A change here also affects VEHICLE_FRAME_BYTES, ReadVehicleFrame and the format
// version.
void WriteVehicleFrame(platform::BinaryWriter& w, const VEXA_ReplayVehicleFrame& f) {
  WriteVector(w, f.position);
  WriteQuaternion(w, f.rotation);
  WriteVector(w, f.velocity);
  WriteVector(w, f.angularVelocity);
  for (float v : {f.throttleP, f.brakeP, f.steerP, f.handbrakeP, f.clutchP, f.nosP, f.throttleV, f.brakeV, f.steerV,
                  f.handbrakeV, f.clutchV, f.gearInputV, f.fuelV, f.nosV})
    w.WriteF32(v);
  w.WriteI8(f.gear);
  w.WriteU8(f.gearState);
  w.WriteF32(f.engineRPM);
  w.WriteF32(f.turboPsi);
  w.WriteU16(f.flags);
}

// Four floats and one flag byte make 17 bytes; ReadWheelFrame takes them in the same order.
void WriteWheelFrame(platform::BinaryWriter& w, const VEXA_ReplayWheelFrame& f) {
  w.WriteF32(f.rpm);
  w.WriteF32(f.forwardSlip);
  w.WriteF32(f.sidewaysSlip);
  w.WriteF32(f.temperature);
  w.WriteU8(f.flags);
}

void WritePropFrame(platform::BinaryWriter& w, const VEXA_ReplayPropFrame& f) {
  WriteVector(w, f.position);
  WriteQuaternion(w, f.rotation);
  // Any non-zero value is stored as 1, and ReadPropFrame does the same on the way in, so the byte
  // has just two meanings on both sides.
  w.WriteU8(f.present != 0 ? 1 : 0);
}

// A record is 60 bytes long. The snapshot id keeps its place in the layout even though it is
// always written as -1, and ReadEvent has to consume those four bytes to stay aligned with the
// next event.
void WriteEvent(platform::BinaryWriter& w, const VEXA_ReplayEvent& e) {
  w.WriteI64(e.frame);
  w.WriteI32(e.slot);
  WriteVector(w, e.localPoint);
  WriteVector(w, e.localNormal);
  WriteVector(w, e.localImpulse);
  w.WriteF32(e.relativeVelocity);
  w.WriteI32(e.filterFlags);
  w.WriteI32(-1);  // snapshots are not stored in a clip
}

// --- reading -----------------------------------------------------------------

std::string ReadString(platform::BinaryReader& r) {
  // 64 bits are needed because five groups of seven bits can form a 35-bit length, which would not
  // fit a 32-bit integer.
  std::uint64_t length = 0;
  for (int i = 0;; ++i) {
    // The sixth pass throws before it reads, so a prefix whose bytes all have the top bit set
    // cannot keep the loop going.
    if (i == 5) throw ClipReadError("string length prefix is longer than 5 bytes");
    const std::uint8_t byte = r.ReadU8();
    length |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) break;
  }
  // Both limits are checked before the bytes are taken and copied, so a wrong length never leads
  // to a large allocation.
  if (length > static_cast<std::uint64_t>(VEXA_ReplayClipIO::MaxStringBytes) || length > r.Remaining())
    throw ClipReadError("string length " + std::to_string(length) + " is over the " +
                        Num(VEXA_ReplayClipIO::MaxStringBytes) + "-byte limit or past the end of the file");
  // Take returns a view of the file's bytes; the string returned below is a copy and does not
  // depend on them.
  const std::span<const std::uint8_t> bytes = r.Take(length);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A count of elements of at least `minBytes` each, checked against the bytes
// left before anything is allocated.
std::int32_t ReadCount(platform::BinaryReader& r, std::int64_t minBytes) {
  const std::int32_t count = r.ReadI32();
  // Dividing the remaining bytes avoids the overflow that count x minBytes could have. With 10
  // bytes left and 4 bytes per element, 10 / 4 = 2, so a count of 3 is refused. The sign is tested
  // first because a negative count would become huge in the unsigned cast.
  if (count < 0 || static_cast<std::uint64_t>(count) > r.Remaining() / static_cast<std::uint64_t>(minBytes))
    throw ClipReadError("array length " + Num(count) + " does not fit the file");
  return count;
}

platform::Vector3 ReadVector(platform::BinaryReader& r) {
  platform::Vector3 v;
  v.x = r.ReadF32();
  v.y = r.ReadF32();
  v.z = r.ReadF32();
  return v;
}

platform::Quaternion ReadQuaternion(platform::BinaryReader& r) {
  platform::Quaternion q;
  q.x = r.ReadF32();
  q.y = r.ReadF32();
  q.z = r.ReadF32();
  q.w = r.ReadF32();
  return q;
}

// Reads the fields in exactly the order WriteVehicleFrame wrote them. Nothing is judged here: NaN
// or out-of-range values pass through and are refused later by Validate.
VEXA_ReplayVehicleFrame ReadVehicleFrame(platform::BinaryReader& r) {
  VEXA_ReplayVehicleFrame f;
  f.position = ReadVector(r);
  f.rotation = ReadQuaternion(r);
  f.velocity = ReadVector(r);
  f.angularVelocity = ReadVector(r);
  for (float* v : {&f.throttleP, &f.brakeP, &f.steerP, &f.handbrakeP, &f.clutchP, &f.nosP, &f.throttleV, &f.brakeV,
                   &f.steerV, &f.handbrakeV, &f.clutchV, &f.gearInputV, &f.fuelV, &f.nosV})
    *v = r.ReadF32();
  f.gear = r.ReadI8();
  f.gearState = r.ReadU8();
  f.engineRPM = r.ReadF32();
  f.turboPsi = r.ReadF32();
  f.flags = r.ReadU16();
  return f;
}

VEXA_ReplayWheelFrame ReadWheelFrame(platform::BinaryReader& r) {
  VEXA_ReplayWheelFrame f;
  f.rpm = r.ReadF32();
  f.forwardSlip = r.ReadF32();
  f.sidewaysSlip = r.ReadF32();
  f.temperature = r.ReadF32();
  f.flags = r.ReadU8();
  return f;
}

VEXA_ReplayPropFrame ReadPropFrame(platform::BinaryReader& r) {
  VEXA_ReplayPropFrame f;
  f.position = ReadVector(r);
  f.rotation = ReadQuaternion(r);
  f.present = r.ReadU8() != 0 ? 1 : 0;
  return f;
}

VEXA_ReplayEvent ReadEvent(platform::BinaryReader& r) {
  VEXA_ReplayEvent e;
  e.frame = r.ReadI64();
  e.slot = r.ReadI32();
  e.localPoint = ReadVector(r);
  e.localNormal = ReadVector(r);
  e.localImpulse = ReadVector(r);
  e.relativeVelocity = r.ReadF32();
  e.filterFlags = r.ReadI32();
  r.ReadI32();          // the stored snapshot id means nothing outside its session
  e.snapshotId = -1;
  return e;
}

template <class T, class ReadOne>
void ReadArray(platform::BinaryReader& r, std::int64_t minBytes, std::vector<T>& out, ReadOne readOne) {
  // minBytes has to be no larger than the smallest real encoding of an element. If it were larger,
  // ReadCount would refuse valid files; if smaller, it would let more memory be reserved than the
  // file can fill.
  const std::int32_t count = ReadCount(r, minBytes);
  out.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) out.push_back(readOne(r));
}

// Follows the order in which ToBytes writes after the version number. The arrays are read
// independently of each other here; whether their lengths agree is left to Validate. Contents that
// cannot be read end the call with an exception, which FromBytes turns into its error text.
void ReadBody(platform::BinaryReader& r, std::uint16_t version, VEXA_ReplayClip& clip) {
  clip.name = ReadString(r);
  clip.sceneName = ReadString(r);
  clip.createdUtcTicks = r.ReadI64();
  clip.fixedDeltaTime = r.ReadF32();
  clip.frameCount = r.ReadI32();
  // The smallest string is its single length byte, hence the minimum of 1 here and for the prop
  // paths.
  ReadArray(r, 1, clip.vehicleNames, ReadString);
  const auto readInt = [](platform::BinaryReader& in) { return in.ReadI32(); };
  ReadArray(r, 4, clip.vehicleWheelCounts, readInt);
  ReadArray(r, 4, clip.vehicleFirstFrame, readInt);
  ReadArray(r, 4, clip.vehicleLastFrame, readInt);
  ReadArray(r, 1, clip.propPaths, ReadString);
  ReadArray(r, VEXA_ReplayClipIO::VEHICLE_FRAME_BYTES, clip.vehicleFrames, ReadVehicleFrame);
  ReadArray(r, VEXA_ReplayClipIO::WHEEL_FRAME_BYTES, clip.wheelFrames, ReadWheelFrame);
  ReadArray(r, VEXA_ReplayClipIO::PROP_FRAME_BYTES, clip.propFrames, ReadPropFrame);
  ReadArray(r, VEXA_ReplayClipIO::EVENT_BYTES, clip.events, ReadEvent);
  // A version 1 body ends here, so the length trailer comes next.
  if (version < 2) return;
  // Version 2 kept a list of panel weight triples per vehicle frame; they are
  // checked and dropped.
  for (std::size_t k = 0; k < clip.vehicleFrames.size(); ++k) {
    // A triple is three floats, hence at least 12 bytes each. The triples must be read even though
    // they are dropped, because the trailer check compares the reader's position with the stored
    // one.
    const std::int32_t count = ReadCount(r, 12);
    if (count > VEXA_ReplayClipIO::MAX_LEGACY_PANEL_COUNT)
      throw ClipReadError("panel count exceeds " + Num(VEXA_ReplayClipIO::MAX_LEGACY_PANEL_COUNT));
    for (std::int32_t i = 0; i < count * 3; ++i)
      if (!Finite(r.ReadF32())) throw ClipReadError("non-finite legacy panel weight");
  }
}

// The clip name's characters: rejected and control characters as "_",
// trimmed, at most MAX_FILE_NAME UTF-16 units, no trailing dots or spaces.
std::string SanitizeCharacters(std::string_view clipName) {
  std::string out;
  out.reserve(clipName.size());
  for (std::size_t i = 0; i < clipName.size(); ++i) {
    const auto u = static_cast<unsigned char>(clipName[i]);
    // The control characters U+0080 to U+009F are the two bytes C2 80 to C2 9F in UTF-8. Both
    // bytes become a single "_", and the extra step of i keeps the second one from being looked at
    // again.
    if (u == 0xC2 && i + 1 < clipName.size() && static_cast<unsigned char>(clipName[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(clipName[i + 1]) <= 0x9F) {
      out += '_';  // a C1 control character
      ++i;
    } else if (platform::Files::IsInvalidFileNameChar(clipName[i]) || u == 0x7F) {
      out += '_';
    } else {
      out += clipName[i];
    }
  }
  // Trimming comes before the cut, so leading spaces do not use up part of the allowed length. The
  // view points into out, which therefore has to stay unchanged until the copy is returned.
  std::string_view trimmed = Trim(out);
  // Cut to the first MAX_FILE_NAME UTF-16 units, at a character boundary.
  std::size_t cut = 0;
  int units = 0;
  while (cut < trimmed.size()) {
    const auto lead = static_cast<unsigned char>(trimmed[cut]);
    std::size_t length = 1;
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    // A four-byte UTF-8 character lies beyond U+FFFF and takes two UTF-16 units, while shorter
    // ones take one. If just one unit is left, such a character is left out whole rather than
    // split.
    const int needed = length == 4 ? 2 : 1;
    if (units + needed > VEXA_ReplayClipIO::MAX_FILE_NAME) break;
    units += needed;
    // The minimum keeps the cut inside the text when its last character lacks some of its bytes.
    cut = std::min(trimmed.size(), cut + length);
  }
  // The cut can leave a dot or space at the end that was in the middle before, so the ends are
  // stripped only afterwards. A name with nothing left becomes "Replay".
  trimmed = trimmed.substr(0, cut);
  while (!trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ' ')) trimmed.remove_suffix(1);
  return trimmed.empty() ? std::string("Replay") : std::string(trimmed);
}

bool IsReservedStem(std::string_view name) {
  // Only the part before the first dot counts, without its trailing spaces: "con.lap1" and "CON
  // .x" both have the stem CON, while "CONTROL" is a different name. Without a dot, find gives
  // npos and the whole name is the stem.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const char* reserved : kReservedNames) {
    const std::string_view r(reserved);
    if (r.size() != stem.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < r.size() && same; ++i)
      same = std::toupper(static_cast<unsigned char>(stem[i])) == static_cast<unsigned char>(r[i]);
    if (same) return true;
  }
  return false;
}

// Only the path's extension is lowered, so the Extension constant has to be in lower case for
// anything to match.
bool HasClipExtension(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == VEXA_ReplayClipIO::Extension;
}

}  // namespace

// --- store ---------------------------------------------------------------------

fs::path VEXA_ReplayClipIO::Folder() { return platform::Application::persistentDataPath() / FOLDER_NAME; }

// The reserved check runs on the cleaned name, since cleaning and cutting can change the stem.
// "CON" becomes "_CON". The name stored inside the clip is not altered.
std::string VEXA_ReplayClipIO::SanitizeFileName(std::string_view clipName) {
  std::string name = SanitizeCharacters(clipName);
  return IsReservedStem(name) ? "_" + name : name;
}

bool VEXA_ReplayClipIO::Save(const VEXA_ReplayClip* clip, std::string& path, std::string& error) {
  // The path is emptied first, so after the call it is non-empty only if a file was written.
  path.clear();
  std::string invalid;
  // The same check runs when a clip is loaded, so a clip that FromBytes would refuse for its
  // contents is never written. It also covers a null clip, which makes the dereferences below
  // valid.
  if (!Validate(clip, invalid)) {
    error = "The clip cannot be saved: " + invalid + ".";
    return false;
  }
  try {
    const fs::path folder = Folder();
    const platform::FileStatus created = platform::Files::CreateDirectory(folder);
    if (!created.ok()) {
      error = "Saving the clip failed: " + created.message;
      return false;
    }
    // Serialised once, before the search for a name, because the bytes do not depend on the file
    // name.
    const std::vector<std::uint8_t> bytes = ToBytes(*clip);
    const std::string name = SanitizeFileName(clip->name);
    // The plain name is tried first, then numbered ones: "Race", "Race (2)", "Race (3)" and so on
    // up to "Race (9999)".
    for (int n = 1; n <= 9999; ++n) {
      const std::string fileName = (n == 1 ? name : name + " (" + std::to_string(n) + ")") + Extension;
      const fs::path candidate = folder / fileName;
      if (platform::Files::FileExists(candidate)) continue;
      // The write goes to a temporary file moved into place only while the
      // name is free: a failed save leaves no partial clip and replaces nothing.
      const platform::FileStatus written = platform::Files::WriteNewFile(candidate, bytes);
      // Another program can take the name between the check above and the write. That case just
      // moves on to the next number; any other failure would most likely repeat, so it ends the
      // save.
      if (written.error == platform::FileError::AlreadyExists) continue;
      if (!written.ok()) {
        error = "Saving the clip failed: " + written.message;
        return false;
      }
      path = candidate.string();
      error.clear();
      return true;
    }
    error = "Too many clips named '" + name + "' in " + folder.string() + ".";
    return false;
  } catch (const std::exception& e) {
    error = std::string("Saving the clip failed: ") + e.what();
    return false;
  }
}

bool VEXA_ReplayClipIO::Load(const std::string& path, std::unique_ptr<VEXA_ReplayClip>& clip, std::string& error) {
  // The old clip is dropped before anything can fail, so a false result always leaves the caller
  // without a clip.
  clip.reset();
  if (path.empty()) {
    error = "No clip path was given.";
    return false;
  }
  try {
    // The folder is checked before the file is opened, so a path outside the clip folder is
    // refused without reading it.
    if (!platform::Files::IsInFolder(path, Folder(), true)) {
      error = "The clip '" + path + "' could not be read: it is not in the clip folder.";
      return false;
    }
    const platform::FileResult<std::vector<std::uint8_t>> read = platform::Files::ReadAllBytes(path);
    if (!read.ok()) {
      error = "The clip '" + path + "' could not be read: " + read.message();
      return false;
    }
    // Complaints about the contents name just the file, while the full path is used when reading
    // breaks off with an exception.
    return FromBytes(read.value, fs::path(path).filename().string(), path, clip, error);
  } catch (const std::exception& e) {
    error = "The clip '" + path + "' could not be read: " + e.what();
    return false;
  }
}

bool VEXA_ReplayClipIO::Delete(const std::string& path) {
  if (path.empty()) return false;
  try {
    const fs::path file(path);
    // Both conditions must hold: the clip extension in upper or lower case, and a place in the
    // clip folder. Anything else is refused without a warning.
    if (!HasClipExtension(file) || !platform::Files::IsInFolder(file, Folder(), true)) return false;
    std::error_code ec;
    // symlink_status does not follow links, so a symbolic link is not a regular file here and is
    // left alone, as are folders and missing files.
    if (!fs::is_regular_file(fs::symlink_status(file, ec)) || ec) return false;
    const platform::FileStatus status = platform::Files::DeleteFile(file);
    if (!status.ok()) {
      platform::Debug::LogWarning("VEXA_ReplayClipIO: '" + path + "' could not be deleted: " + status.message);
      return false;
    }
    // The result reports whether the file is really gone, not just that the delete call raised no
    // complaint.
    return !platform::Files::FileExists(file);
  } catch (const std::exception& e) {
    platform::Debug::LogWarning("VEXA_ReplayClipIO: '" + path + "' could not be deleted: " + e.what());
    return false;
  }
}

std::vector<std::string> VEXA_ReplayClipIO::List() {
  std::vector<std::string> paths;
  const fs::path folder = Folder();
  std::error_code error;
  // A missing folder is normal before the first save, so it gives an empty list without a warning.
  if (!fs::is_directory(folder, error)) return paths;
  struct Entry {
    fs::file_time_type written;
    std::string path;
  };
  std::vector<Entry> clips;
  fs::directory_iterator it(folder, error);
  // The error-code forms are used so that a folder problem ends the loop instead of throwing. A
  // successful step clears the code again, so trouble with a single entry does not end the
  // listing; only failing to open or step through the folder reaches the check below.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error) || it->path().extension() != Extension) continue;
    clips.push_back({it->last_write_time(error), it->path().string()});
  }
  // A listing that breaks off midway returns nothing at all rather than the part found so far.
  if (error) {
    platform::Debug::LogWarning("VEXA_ReplayClipIO: the saved clips could not be listed: " + error.message());
    return paths;
  }
  // Newest first; clips with the same write time keep the order in which the folder gave them.
  std::stable_sort(clips.begin(), clips.end(), [](const Entry& a, const Entry& b) { return a.written > b.written; });
  for (Entry& e : clips) paths.push_back(std::move(e.path));
  return paths;
}

// --- format ----------------------------------------------------------------------

std::vector<std::uint8_t> VEXA_ReplayClipIO::ToBytes(const VEXA_ReplayClip& clip) {
  platform::BinaryWriter w;
  // Only an estimate to avoid repeated growth: strings and the per-vehicle tables are not counted.
  w.Reserve(64 + clip.vehicleFrames.size() * VEHICLE_FRAME_BYTES + clip.wheelFrames.size() * WHEEL_FRAME_BYTES +
            clip.propFrames.size() * PROP_FRAME_BYTES + clip.events.size() * EVENT_BYTES);
  w.WriteBytes(MAGIC, 8);
  w.WriteU16(VEXA_ReplayClip::WriteVersion);
  WriteString(w, clip.name);
  WriteString(w, clip.sceneName);
  w.WriteI64(clip.createdUtcTicks);
  w.WriteF32(clip.fixedDeltaTime);
  w.WriteI32(clip.frameCount);
  WriteCount(w, clip.vehicleNames.size());
  for (const std::string& s : clip.vehicleNames) WriteString(w, s);
  // The three tables are written in the order ReadBody expects. All are lists of plain 32-bit
  // integers, so swapping two of them would still parse and only mix up their meaning.
  for (const std::vector<std::int32_t>* table : {&clip.vehicleWheelCounts, &clip.vehicleFirstFrame, &clip.vehicleLastFrame}) {
    WriteCount(w, table->size());
    for (std::int32_t v : *table) w.WriteI32(v);
  }
  WriteCount(w, clip.propPaths.size());
  for (const std::string& s : clip.propPaths) WriteString(w, s);
  WriteCount(w, clip.vehicleFrames.size());
  for (const VEXA_ReplayVehicleFrame& f : clip.vehicleFrames) WriteVehicleFrame(w, f);
  WriteCount(w, clip.wheelFrames.size());
  for (const VEXA_ReplayWheelFrame& f : clip.wheelFrames) WriteWheelFrame(w, f);
  WriteCount(w, clip.propFrames.size());
  for (const VEXA_ReplayPropFrame& f : clip.propFrames) WritePropFrame(w, f);
  WriteCount(w, clip.events.size());
  for (const VEXA_ReplayEvent& e : clip.events) WriteEvent(w, e);
  // The trailer holds the number of bytes before it. With 1000 bytes written so far it stores
  // 1000, and the finished file is 1008 bytes long.
  w.WriteI64(static_cast<std::int64_t>(w.Position()));
  return std::move(w.Bytes());
}

bool VEXA_ReplayClipIO::FromBytes(std::span<const std::uint8_t> bytes, const std::string& fileName,
                                  const std::string& path, std::unique_ptr<VEXA_ReplayClip>& clip,
                                  std::string& error) {
  clip.reset();
  const std::string quoted = "'" + fileName + "'";
  // The 8 header bytes and the 2-byte version are the least needed; the comparison below relies on
  // at least 8 bytes being there.
  if (bytes.size() < 10) {
    error = quoted + " is not an VEXA replay clip (the file is too short).";
    return false;
  }
  if (std::memcmp(bytes.data(), MAGIC, 8) != 0) {
    error = quoted + " is not an VEXA replay clip (unknown header).";
    return false;
  }
  try {
    platform::BinaryReader r(bytes);
    r.Take(8);
    const std::uint16_t version = r.ReadU16();
    // The version is judged before the body, because the layout of a later format is unknown here
    // and would be misreported as a corrupt file.
    if (version > VEXA_ReplayClip::FormatVersion) {
      error = quoted + " was saved in a newer format (version " + Num(version) +
              "); this version of Vexadrive 2 reads clip format version " + Num(VEXA_ReplayClip::FormatVersion) +
              " or older. Update Vexadrive 2 to play it.";
      return false;
    }
    if (version == 0) {
      error = quoted + " is corrupt (format version 0).";
      return false;
    }
    // The clip is built in a local pointer and moved to the caller only after every check has
    // passed, so a half-read clip never gets out.
    auto read = std::make_unique<VEXA_ReplayClip>();
    ReadBody(r, version, *read);
    // The position has to be taken before the trailer is read, since the trailer counts only the
    // bytes in front of it. AtEnd then also refuses files with extra bytes behind it.
    const std::uint64_t position = r.Position();
    const std::int64_t trailer = r.ReadI64();
    if (trailer < 0 || static_cast<std::uint64_t>(trailer) != position || !r.AtEnd()) {
      error = quoted + " is corrupt (length check failed).";
      return false;
    }
    std::string invalid;
    if (!Validate(read.get(), invalid)) {
      error = quoted + " is corrupt: " + invalid + ".";
      return false;
    }
    clip = std::move(read);
    error.clear();
    return true;
  } catch (const std::exception& e) {
    // ClipReadError ends up here as well, as does a failed allocation, so no standard exception
    // leaves this function.
    error = "The clip '" + path + "' could not be read: " + e.what();
    return false;
  }
}

bool VEXA_ReplayClipIO::Validate(const VEXA_ReplayClip* clip, std::string& error) {
  // Always returns false, so each check can set its message and leave in one statement.
  const auto fail = [&error](std::string message) {
    error = std::move(message);
    return false;
  };
  if (clip == nullptr) return fail("the clip is null");
  // The order of the checks matters: the sizes are settled first, because the later loops index
  // the arrays and divide by the vehicle and prop counts without testing them again.
  const std::int64_t F = clip->frameCount;
  if (F <= 0) return fail("it has no frames");
  const float step = clip->fixedDeltaTime;
  if (!Finite(step) || !(step >= MinFixedDeltaTime && step <= MaxFixedDeltaTime))
    return fail("its fixed step (" + platform::FormatFloat(step) + " s) is outside " +
                platform::FormatFloat(MinFixedDeltaTime) + " – " + platform::FormatFloat(MaxFixedDeltaTime) + " s");
  if (static_cast<std::int64_t>(clip->name.size()) > MaxStringBytes ||
      static_cast<std::int64_t>(clip->sceneName.size()) > MaxStringBytes)
    return fail("its name or scene name is longer than " + Num(MaxStringBytes) + " bytes");
  for (std::size_t j = 0; j < clip->vehicleNames.size(); ++j)
    if (static_cast<std::int64_t>(clip->vehicleNames[j].size()) > MaxStringBytes)
      return fail("vehicle name " + Num(static_cast<std::int64_t>(j)) + " is longer than " + Num(MaxStringBytes) +
                  " bytes");
  for (std::size_t i = 0; i < clip->propPaths.size(); ++i)
    if (static_cast<std::int64_t>(clip->propPaths[i].size()) > MaxStringBytes)
      return fail("prop path " + Num(static_cast<std::int64_t>(i)) + " is longer than " + Num(MaxStringBytes) +
                  " bytes");
  const std::int64_t V = static_cast<std::int64_t>(clip->vehicleNames.size());
  const std::int64_t P = static_cast<std::int64_t>(clip->propPaths.size());
  if (V == 0) return fail("it has no vehicles");
  if (static_cast<std::int64_t>(clip->vehicleWheelCounts.size()) != V ||
      static_cast<std::int64_t>(clip->vehicleFirstFrame.size()) != V ||
      static_cast<std::int64_t>(clip->vehicleLastFrame.size()) != V)
    return fail("its vehicle tables have different lengths");
  // In 64 bits: a 32-bit product of crafted counts could wrap to the stored size.
  if (static_cast<std::int64_t>(clip->vehicleFrames.size()) != F * V ||
      static_cast<std::int64_t>(clip->wheelFrames.size()) != F * V * VEXA_ReplayClip::WheelsPerVehicle ||
      static_cast<std::int64_t>(clip->propFrames.size()) != F * P)
    return fail("its frame arrays do not match " + Num(F) + " frames of " + Num(V) + " vehicles and " + Num(P) +
                " props");
  // The condition gives 0 <= first <= last < F, which keeps the index of the first record inside
  // the frame array. The first record must be present with a usable rotation; presence of the last
  // one is not checked.
  for (std::int64_t j = 0; j < V; ++j) {
    const std::int64_t first = clip->vehicleFirstFrame[static_cast<std::size_t>(j)];
    const std::int64_t last = clip->vehicleLastFrame[static_cast<std::size_t>(j)];
    const std::int32_t wheels = clip->vehicleWheelCounts[static_cast<std::size_t>(j)];
    if (first < 0 || wheels < 0 || wheels > VEXA_ReplayClip::WheelsPerVehicle || last >= F || last < first)
      return fail("vehicle " + Num(j) + " has an invalid frame range or wheel count");
    const VEXA_ReplayVehicleFrame& f = clip->vehicleFrames[static_cast<std::size_t>(first * V + j)];
    if (!f.Present() || !Finite(f.rotation) || !UsableRotation(LengthSqr(f.rotation)))
      return fail("vehicle " + Num(j) + "'s first frame (" + Num(first) +
                  ") is not present or has a zero-length rotation");
  }
  // Records are numbered frame by frame, so k / V is the frame and k % V the vehicle. With 3
  // vehicles, record 7 is frame 2 of vehicle 1. Records that are not present may hold anything, as
  // their values are not checked.
  const std::int64_t vehicleRecords = F * V;
  for (std::int64_t k = 0; k < vehicleRecords; ++k) {
    const VEXA_ReplayVehicleFrame& f = clip->vehicleFrames[static_cast<std::size_t>(k)];
    if (f.Present() && !(Finite(f.position) && Finite(f.rotation) && Finite(f.velocity) && Finite(f.angularVelocity)))
      return fail("frame " + Num(k / V) + " of vehicle " + Num(k % V) +
                  " has a NaN or infinite position, rotation or velocity");
  }
  for (std::int64_t k = 0; k < vehicleRecords; ++k) {
    const VEXA_ReplayVehicleFrame& f = clip->vehicleFrames[static_cast<std::size_t>(k)];
    if (f.Present() && !WithinRange(f.position))
      return fail("frame " + Num(k / V) + " of vehicle " + Num(k % V) + " has a position beyond 1000000 m");
  }
  for (std::size_t l = 0; l < clip->events.size(); ++l) {
    const VEXA_ReplayEvent& e = clip->events[l];
    // An event's slot is an index into the clip's vehicle list, not a slot of the recording, so it
    // is compared with V.
    if (e.frame < 0 || e.frame >= F || e.slot < 0 || e.slot >= V)
      return fail("impact " + Num(static_cast<std::int64_t>(l)) + " lies outside the clip");
    if (!Finite(e.localPoint) || !Finite(e.localNormal) || !Finite(e.localImpulse) || !Finite(e.relativeVelocity))
      return fail("impact " + Num(static_cast<std::int64_t>(l)) + " carries a NaN or Infinity value");
  }
  for (std::size_t l = 0; l < clip->propFrames.size(); ++l) {
    const VEXA_ReplayPropFrame& p = clip->propFrames[l];
    if (p.present != 0 && !(Finite(p.position) && Finite(p.rotation)))
      return fail("prop frame " + Num(static_cast<std::int64_t>(l)) + " carries a NaN or Infinity pose");
  }
  for (std::size_t l = 0; l < clip->propFrames.size(); ++l) {
    const VEXA_ReplayPropFrame& p = clip->propFrames[l];
    if (p.present != 0 && !WithinRange(p.position))
      return fail("prop frame " + Num(static_cast<std::int64_t>(l)) + " has a position beyond 1000000 m");
  }
  // Runs after the finiteness loop above, because RecordProblem measures the rotation and
  // velocities without testing their components again.
  for (std::int64_t k = 0; k < vehicleRecords; ++k) {
    const VEXA_ReplayVehicleFrame& f = clip->vehicleFrames[static_cast<std::size_t>(k)];
    if (!f.Present()) continue;
    // The eight wheel records of vehicle record k start at k x 8, so RecordProblem gets a pointer
    // to its own group of eight.
    const std::string problem =
        RecordProblem(f, &clip->wheelFrames[static_cast<std::size_t>(k * VEXA_ReplayClip::WheelsPerVehicle)]);
    if (!problem.empty()) return fail("frame " + Num(k / V) + " of vehicle " + Num(k % V) + " has " + problem);
  }
  // The division by P in the message cannot meet a zero: without props the frame array has length
  // F x 0, so the loop does not run.
  for (std::size_t l = 0; l < clip->propFrames.size(); ++l) {
    const VEXA_ReplayPropFrame& p = clip->propFrames[l];
    if (const double q = LengthSqr(p.rotation); p.present != 0 && !UsableRotation(q))
      return fail("frame " + Num(static_cast<std::int64_t>(l) / P) + " of prop " + Num(static_cast<std::int64_t>(l) % P) +
                  " has a rotation of squared length " + platform::FormatFloat(static_cast<float>(q)) + " (at least " +
                  platform::FormatFloat(static_cast<float>(MinRotationLengthSqr)) + ")");
  }
  error.clear();
  return true;
}

// --- buffers -------------------------------------------------------------------

std::unique_ptr<VEXA_ReplayClip> VEXA_ReplayClipIO::FromBuffer(VEXA_ReplayBuffer* buffer,
                                                              const VEXA_ReplayCapture* capture, std::int64_t start,
                                                              std::int64_t end, std::string_view name) {
  if (buffer == nullptr || capture == nullptr || buffer->Count() == 0) return nullptr;
  // The request is cut to what the buffer still holds. If it holds frames 120 to 400, asking for 0
  // to 500 gives 120 to 400, which is 281 frames. A request wholly outside ends with end < start
  // and no clip.
  start = std::max(start, buffer->OldestFrame());
  end = std::min(end, buffer->NewestFrame());
  if (end < start) return nullptr;
  const std::int64_t F = end - start + 1;

  // The position in the list is the vehicle's index in the clip; the entry remembers the capture
  // slot it came from and the first frame that counts for its car.
  struct Included {
    int slot;
    std::int64_t from;
  };
  auto clip = std::make_unique<VEXA_ReplayClip>();
  std::vector<Included> included;
  const int slots = static_cast<int>(capture->Slots().size());
  for (int s = 0; s < slots && s < buffer->MaxVehicles(); ++s) {
    VEXA_CarController* car = capture->Slots()[static_cast<std::size_t>(s)].get();
    const std::int64_t firstRecorded = capture->SlotFirstFrame(s);
    // An empty slot or one without a first frame is passed over, so clip indices can differ from
    // slots: if only slots 0 and 2 are included, they become vehicles 0 and 1.
    if (car == nullptr || firstRecorded < 0) continue;
    const std::int64_t from = std::max(start, firstRecorded);
    // The whole range is scanned because a car can be absent for some frames in between; just the
    // first and last present frames are kept.
    std::int64_t first = -1, last = -1;
    for (std::int64_t f = from; f <= end; ++f) {
      if (!buffer->Vehicle(f, s).Present()) continue;
      if (first < 0) first = f;
      last = f;
    }
    if (first < 0) continue;
    included.push_back({s, from});
    clip->vehicleNames.push_back(car->gameObject().name());
    // The smallest of three limits: what the buffer stores, what the capture kept for this car and
    // what a clip can hold. The copy loop below uses this number to index the buffer's wheels.
    clip->vehicleWheelCounts.push_back(std::min({buffer->MaxWheelsPerVehicle(), capture->SlotWheelCount(s),
                                                 VEXA_ReplayClip::WheelsPerVehicle}));
    // Clip frames count from the start of the cut: with start at 120, a car first present in frame
    // 130 gets the value 10.
    clip->vehicleFirstFrame.push_back(static_cast<std::int32_t>(first - start));
    clip->vehicleLastFrame.push_back(static_cast<std::int32_t>(last - start));
  }
  if (included.empty()) return nullptr;
  const std::int64_t V = static_cast<std::int64_t>(included.size());
  constexpr std::int64_t W = VEXA_ReplayClip::WheelsPerVehicle;
  // Every row starts as a default record, so frames without a present record, and wheels beyond
  // the car's count, keep default values while the arrays still have the full size Validate
  // demands.
  clip->vehicleFrames.assign(static_cast<std::size_t>(F * V), VEXA_ReplayVehicleFrame{});
  clip->wheelFrames.assign(static_cast<std::size_t>(F * V * W), VEXA_ReplayWheelFrame{});
  for (std::int64_t v = 0; v < V; ++v) {
    const int slot = included[static_cast<std::size_t>(v)].slot;
    const int wheels = clip->vehicleWheelCounts[static_cast<std::size_t>(v)];
    for (std::int64_t f = included[static_cast<std::size_t>(v)].from; f <= end; ++f) {
      const VEXA_ReplayVehicleFrame& record = buffer->Vehicle(f, slot);
      if (!record.Present()) continue;
      // With start 120 and 2 vehicles, frame 122 of vehicle 1 is row 2 x 2 + 1 = 5, and its wheels
      // take entries 40 to 47.
      const std::int64_t row = (f - start) * V + v;
      clip->vehicleFrames[static_cast<std::size_t>(row)] = record;
      for (int w = 0; w < wheels; ++w)
        clip->wheelFrames[static_cast<std::size_t>(row * W + w)] = buffer->Wheel(f, slot, w);
    }
  }

  // Props, sampled on even frames: odd frames get the midpoint of their neighbours.
  std::vector<int> props;
  std::vector<std::int64_t> propFrom;
  const int propCount = static_cast<int>(capture->Props().size());
  for (int p = 0; p < propCount && p < buffer->MaxProps(); ++p) {
    platform::Rigidbody* body = capture->Props()[static_cast<std::size_t>(p)].get();
    if (body == nullptr || capture->PropFirstFrame(p) < 0) continue;
    props.push_back(p);
    propFrom.push_back(std::max(start, capture->PropFirstFrame(p)));
    // A prop is identified in the clip by the names along its scene hierarchy, as no pointer or
    // slot number would mean anything in another session.
    clip->propPaths.push_back(HierarchyPath(&body->gameObject().transform()));
  }
  const std::int64_t P = static_cast<std::int64_t>(props.size());
  clip->propFrames.assign(static_cast<std::size_t>(F * P), VEXA_ReplayPropFrame{});
  for (std::int64_t j = 0; j < P; ++j) {
    const int prop = props[static_cast<std::size_t>(j)];
    for (std::int64_t i = start; i <= end; ++i) {
      // Rounds down to the even frame: 7 gives 6 and 8 stays 8. Adding 2 before the second
      // remainder keeps the result right for negative numbers as well, so -3 gives -4.
      const std::int64_t e = i - (((i % 2) + 2) % 2);
      if (e < propFrom[static_cast<std::size_t>(j)] || !buffer->Contains(e)) continue;
      const VEXA_ReplayPropFrame& even = buffer->Prop(e, prop);
      if (even.present == 0) continue;
      VEXA_ReplayPropFrame out = even;
      out.present = 1;
      // Frame 7 is blended from 6 and 8, but only if 8 lies within the cut, is still held and has
      // the prop present. Otherwise frame 7 repeats the pose of frame 6.
      if (i != e && end >= e + 2 && buffer->Contains(e + 2)) {
        const VEXA_ReplayPropFrame& next = buffer->Prop(e + 2, prop);
        if (next.present != 0) {
          out.position = platform::Vector3::LerpUnclamped(even.position, next.position, 0.5f);
          out.rotation = platform::Quaternion::Slerp(even.rotation, next.rotation, 0.5f);
        }
      }
      clip->propFrames[static_cast<std::size_t>((i - start) * P + j)] = out;
    }
  }

  for (std::int32_t k = 0; k < buffer->EventCount(); ++k) {
    const VEXA_ReplayEvent& source = buffer->EventAt(k);
    if (source.frame < start || source.frame > end) continue;
    for (std::int64_t v = 0; v < V; ++v) {
      const Included& inc = included[static_cast<std::size_t>(v)];
      // An impact before the car's first counted frame is not credited to it, even though the slot
      // matches. Impacts of slots that were not included find no match and are dropped.
      if (inc.slot != source.slot || source.frame < inc.from) continue;
      VEXA_ReplayEvent event = source;
      event.frame = source.frame - start;
      event.slot = static_cast<std::int32_t>(v);
      // The snapshot itself does not go into the clip, so this flag is all that is left to tell
      // that the impact had one. It has to be set before the id is cleared.
      if (source.snapshotId >= 0) event.filterFlags |= VEXA_ReplayClip::ImpactFlagDamaging;
      event.snapshotId = -1;
      clip->events.push_back(event);
      // Each slot is in the list at most once, so no second match can follow.
      break;
    }
  }

  clip->name = name.empty() ? std::string("Replay") : std::string(name);
  const platform::Scene* scene = platform::SceneManager::GetActiveScene();
  clip->sceneName = scene != nullptr ? scene->name() : std::string();
  clip->createdUtcTicks = platform::DateTime::UtcNow().ticks();
  clip->fixedDeltaTime = buffer->StepSeconds;
  clip->frameCount = static_cast<std::int32_t>(F);
  return clip;
}

platform::Quaternion VEXA_ReplayClipIO::UnitRotation(const platform::Quaternion& rotation) {
  const double lengthSqr = LengthSqr(rotation);
  // Also covers a zero or NaN length, for which the division below would give no usable rotation.
  if (!UsableRotation(lengthSqr)) return platform::Quaternion::identity();
  // Example: (0, 0, 0, 2) has a squared length of 4, so the scale is 0.5 and the result is (0, 0,
  // 0, 1).
  const double scale = 1.0 / std::sqrt(lengthSqr);
  const auto scaled = [scale](float component) { return static_cast<float>(static_cast<double>(component) * scale); };
  return {scaled(rotation.x), scaled(rotation.y), scaled(rotation.z), scaled(rotation.w)};
}

std::unique_ptr<VEXA_ReplayBuffer> VEXA_ReplayClipIO::ToBuffer(const VEXA_ReplayClip& clip) {
  // Indexes the clip's arrays by these counts without checking their sizes, so the clip must meet
  // the conditions of Validate.
  const std::int32_t F = clip.frameCount;
  const std::int32_t V = clip.VehicleCount();
  const std::int32_t P = clip.PropCount();
  constexpr std::int32_t W = VEXA_ReplayClip::WheelsPerVehicle;
  // Room for at least one event is asked for even if the clip has none.
  auto buffer = std::make_unique<VEXA_ReplayBuffer>(F, V, W, P, std::max<std::int32_t>(1, static_cast<std::int32_t>(clip.events.size())),
                                                    clip.fixedDeltaTime);
  for (std::int32_t i = 0; i < F; ++i) {
    const std::int64_t frame = buffer->BeginFrame();
    for (std::int32_t v = 0; v < V; ++v) {
      const std::int64_t row = static_cast<std::int64_t>(i) * V + v;
      VEXA_ReplayVehicleFrame& record = buffer->Vehicle(frame, v);
      record = clip.vehicleFrames[static_cast<std::size_t>(row)];
      // Validate accepts rotations of other lengths than one, so they are normalised here for
      // playback. Absent records are copied unchanged.
      if (record.Present()) record.rotation = UnitRotation(record.rotation);
      for (std::int32_t w = 0; w < W; ++w)
        buffer->Wheel(frame, v, w) = clip.wheelFrames[static_cast<std::size_t>(row * W + w)];
    }
    for (std::int32_t p = 0; p < P; ++p) {
      VEXA_ReplayPropFrame& record = buffer->Prop(frame, p);
      record = clip.propFrames[static_cast<std::size_t>(static_cast<std::int64_t>(i) * P + p)];
      if (record.present != 0) record.rotation = UnitRotation(record.rotation);
    }
  }
  // A sorted copy is needed because the clip is const and Validate does not require its events to
  // be in frame order. The stable sort keeps impacts of the same frame in their stored order.
  std::vector<VEXA_ReplayEvent> events = clip.events;
  std::stable_sort(events.begin(), events.end(),
                   [](const VEXA_ReplayEvent& a, const VEXA_ReplayEvent& b) { return a.frame < b.frame; });
  for (VEXA_ReplayEvent& e : events) {
    e.snapshotId = -1;
    // The events keep their clip frame numbers, which run from 0, so they match the records only
    // as long as a new buffer numbers its first frame 0.
    buffer->AddEvent(e);
  }
  return buffer;
}

std::string VEXA_ReplayClipIO::BaseName(std::string_view objectName) {
  std::string_view name = Trim(objectName);
  constexpr std::string_view kClone = "(Clone)";
  // Copies of copies carry the suffix several times: "Car (Clone)(Clone)" becomes "Car (Clone)",
  // then "Car" once the space left behind is removed. The match is case-sensitive, and a name that
  // is nothing but suffixes ends up empty.
  while (name.ends_with(kClone)) {
    name.remove_suffix(kClone.size());
    while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
  }
  return std::string(name);
}

std::string VEXA_ReplayClipIO::HierarchyPath(const platform::Transform* transform) {
  if (transform == nullptr) return {};
  std::vector<const std::string*> names;
  // Collects pointers to the names from the object up to its root, without copying them. The loop
  // below walks them backwards, giving a path such as "World/Props/Barrel" with the root first.
  for (const platform::Transform* t = transform; t != nullptr; t = t->parent()) names.push_back(&t->gameObject().name());
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += **it;
  }
  return path;
}

}  // namespace QuorvaneGames
