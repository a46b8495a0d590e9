#pragma once
// VEXA_ReplayClipIO: replay clip files (".vexareplay", binary, little-endian,
// carrying their own length) in the folder "VEXA_Replays" under the
// persistent data folder; building a clip from a window of the ring buffer
// and a ring buffer from a clip. Everything read from a file is outside
// input: every size and index is computed in 64 bits and checked before use,
// and a damaged file is refused with its reason. Clip names never lead out of
// the folder, and Load and Delete accept only files directly in it. No
// operation throws to its caller.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/math/quaternion.h"
#include "vexa/replay/VEXA_ReplayClip.h"

namespace platform {
class Transform;
}

namespace QuorvaneGames {

class VEXA_ReplayBuffer;
class VEXA_ReplayCapture;

class VEXA_ReplayClipIO {
 public:
  static constexpr const char* MAGIC = "VEXARPLY";
  static constexpr const char* Extension = ".vexareplay";
  static constexpr const char* FOLDER_NAME = "VEXA_Replays";
  static constexpr int MAX_FILE_NAME = 100;
  static constexpr std::int64_t MaxStringBytes = 4096;
  static constexpr float MinFixedDeltaTime = 0.001f;
  static constexpr float MaxFixedDeltaTime = 0.1f;
  static constexpr std::int32_t MAX_LEGACY_PANEL_COUNT = 256;
  static constexpr std::int64_t VEHICLE_FRAME_BYTES = 120;
  static constexpr std::int64_t WHEEL_FRAME_BYTES = 17;
  static constexpr std::int64_t PROP_FRAME_BYTES = 29;
  static constexpr std::int64_t EVENT_BYTES = 60;
  // Positions further than this from the origin on any axis are refused: a
  // clip poses scene bodies where it says.
  static constexpr float MaxPositionMeters = 1000000.0f;
  // Bounds of a present vehicle record beyond its position: the clip drives
  // live cars with these values.
  static constexpr double MaxSpeed = 1000.0;                // m/s, length of the velocity
  static constexpr double MaxAngularSpeed = 200.0;          // rad/s, length of the angular velocity
  static constexpr float MaxInput = 1.0f;                   // |asked input| (throttleP ... nosP)
  static constexpr double MinRotationLengthSqr = 0.000001;  // squared length of a usable rotation

  // A clip rotation scaled to unit length, computed in double so that no
  // component of float range overflows; the identity for a rotation that is
  // not finite or shorter than MinRotationLengthSqr allows.
  static platform::Quaternion UnitRotation(const platform::Quaternion& rotation);

  // The persistent data folder joined with FOLDER_NAME.
  static std::filesystem::path Folder();

  // Writes the clip as a new file in Folder (never overwriting: a taken name
  // gets " (2)" ... " (9999)"); a failed write leaves no file.
  static bool Save(const VEXA_ReplayClip* clip, std::string& path, std::string& error);
  // Reads a clip file directly in Folder.
  static bool Load(const std::string& path, std::unique_ptr<VEXA_ReplayClip>& clip, std::string& error);
  // The full paths of the clip files, newest first by last write time; empty
  // when the folder is missing or cannot be listed (logged).
  static std::vector<std::string> List();
  // Deletes a clip file directly in Folder; false (file untouched) otherwise.
  static bool Delete(const std::string& path);

  // The consistency check shared by save, load and play.
  static bool Validate(const VEXA_ReplayClip* clip, std::string& error);
  // The file name (without extension) a clip name is saved under.
  static std::string SanitizeFileName(std::string_view clipName);

  // The file's bytes for a clip (format version 1). Throws std::bad_alloc only.
  static std::vector<std::uint8_t> ToBytes(const VEXA_ReplayClip& clip);
  // Parses and validates a clip file's bytes; the messages name `fileName`
  // and, for a failed read, `path`, as Load reports them.
  static bool FromBytes(std::span<const std::uint8_t> bytes, const std::string& fileName, const std::string& path,
                        std::unique_ptr<VEXA_ReplayClip>& clip, std::string& error);

  // A clip of the buffer window start ... end (clamped to what it holds);
  // null when nothing recorded is present in it.
  static std::unique_ptr<VEXA_ReplayClip> FromBuffer(VEXA_ReplayBuffer* buffer, const VEXA_ReplayCapture* capture,
                                                     std::int64_t start, std::int64_t end, std::string_view name);
  // A ring buffer holding the (validated) clip, frame i numbered i; the
  // rotations of present records are scaled to unit length on the way, so
  // everything that plays the buffer poses with unit rotations.
  static std::unique_ptr<VEXA_ReplayBuffer> ToBuffer(const VEXA_ReplayClip& clip);

  // The name a vehicle is matched by: trimmed, every trailing "(Clone)" removed.
  static std::string BaseName(std::string_view objectName);
  // The object names from the scene root down, joined by "/"; "" for none.
  static std::string HierarchyPath(const platform::Transform* transform);
};

}  // namespace QuorvaneGames
