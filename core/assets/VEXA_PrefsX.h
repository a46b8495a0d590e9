#pragma once
// VEXA_PrefsX: values the key-value store cannot hold directly, kept in its
// integer and string slots for game code. The stored forms are a format that
// must stay readable across versions:
//
//   boolean          integer under the key: 1 true, 0 false
//   64-bit integer   integers under key + "_lowBits" and key + "_highBits":
//                    the low and high 32 bits of the two's-complement value
//   vectors, quaternion, colour
//                    a Float array block of their components (x, y[, z[, w]];
//                    r, g, b, a) under the key
//   numeric arrays   a block under the key: byte 0 the ArrayType, then every
//                    element's components as 4 bytes little-endian (two's
//                    complement or IEEE-754 single); length 1 + 4 x parts x count
//   boolean array    a block: byte 0 = 2, bytes 1-4 the count (little-endian),
//                    then the booleans eight to a byte, lowest bit first
//   string array     Base64 of a header (byte 0 = 3, then each string's
//                    length in UTF-16 code units, 0-255), "|", the strings
//                    joined without separator
//
// A block is stored as standard Base64 text with "=" padding. Getters with a
// default give the default only when the key is absent; a key that is present
// reads through the plain getter even when that gives a fallback. A stored
// text that cannot be read logs an error ("Corrupt preference file for " +
// key, or key + " is not a ... array") and gives an empty array (the fallback
// value for the single vector, quaternion and colour); nothing is thrown and
// nothing in the store is changed. Every Set with a result gives false when
// the store refuses the write (or none is open). Main thread only, like the
// store.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"

namespace QuorvaneGames {

class VEXA_PrefsX {
 public:
  // The kind tag in byte 0 of every block.
  enum class ArrayType : std::uint8_t {
    Float = 0,
    Int32 = 1,
    Bool = 2,
    String = 3,
    Vector2 = 4,
    Vector3 = 5,
    Quaternion = 6,
    Color = 7,
  };

  static bool SetBool(std::string_view name, bool value);
  // True only when the stored integer is 1 (an absent key reads as 0).
  static bool GetBool(std::string_view name);
  static bool GetBool(std::string_view name, bool defaultValue);

  // The low half first, then the high half.
  static void SetLong(std::string_view key, std::int64_t value);
  // (high << 32) | low read as unsigned; each absent half reads as 0, or as
  // the matching half of the default.
  static std::int64_t GetLong(std::string_view key);
  static std::int64_t GetLong(std::string_view key, std::int64_t defaultValue);

  // Stored as Float arrays; a stored array with too few elements reads as
  // the fallback (zero vector, identity quaternion, colour 0, 0, 0, 0) and
  // extra elements are ignored.
  static bool SetVector2(std::string_view key, platform::Vector2 vector);
  static bool SetVector3(std::string_view key, platform::Vector3 vector);
  static bool SetQuaternion(std::string_view key, platform::Quaternion vector);
  static bool SetColor(std::string_view key, platform::Color color);
  static platform::Vector2 GetVector2(std::string_view key);
  static platform::Vector3 GetVector3(std::string_view key);
  static platform::Quaternion GetQuaternion(std::string_view key);
  static platform::Color GetColor(std::string_view key);
  static platform::Vector2 GetVector2(std::string_view key, platform::Vector2 defaultValue);
  static platform::Vector3 GetVector3(std::string_view key, platform::Vector3 defaultValue);
  static platform::Quaternion GetQuaternion(std::string_view key, platform::Quaternion defaultValue);
  static platform::Color GetColor(std::string_view key, platform::Color defaultValue);

  static bool SetIntArray(std::string_view key, std::span<const int> array);
  static bool SetFloatArray(std::string_view key, std::span<const float> array);
  static bool SetVector2Array(std::string_view key, std::span<const platform::Vector2> array);
  static bool SetVector3Array(std::string_view key, std::span<const platform::Vector3> array);
  static bool SetQuaternionArray(std::string_view key, std::span<const platform::Quaternion> array);
  static bool SetColorArray(std::string_view key, std::span<const platform::Color> array);
  // Empty for an absent key or a block that cannot be read.
  static std::vector<int> GetIntArray(std::string_view key);
  static std::vector<float> GetFloatArray(std::string_view key);
  static std::vector<platform::Vector2> GetVector2Array(std::string_view key);
  static std::vector<platform::Vector3> GetVector3Array(std::string_view key);
  static std::vector<platform::Quaternion> GetQuaternionArray(std::string_view key);
  static std::vector<platform::Color> GetColorArray(std::string_view key);
  // Key absent: defaultSize copies of defaultValue (none for a negative size).
  static std::vector<int> GetIntArray(std::string_view key, int defaultValue, int defaultSize);
  static std::vector<float> GetFloatArray(std::string_view key, float defaultValue, int defaultSize);
  static std::vector<platform::Vector2> GetVector2Array(std::string_view key, platform::Vector2 defaultValue,
                                                        int defaultSize);
  static std::vector<platform::Vector3> GetVector3Array(std::string_view key, platform::Vector3 defaultValue,
                                                        int defaultSize);
  static std::vector<platform::Quaternion> GetQuaternionArray(std::string_view key,
                                                              platform::Quaternion defaultValue, int defaultSize);
  static std::vector<platform::Color> GetColorArray(std::string_view key, platform::Color defaultValue,
                                                    int defaultSize);

  static bool SetBoolArray(std::string_view key, const std::vector<bool>& boolArray);
  static std::vector<bool> GetBoolArray(std::string_view key);
  static std::vector<bool> GetBoolArray(std::string_view key, bool defaultValue, int defaultSize);

  // Refused (false, an error logged, the old value kept) when a string is
  // 256 UTF-16 code units or longer or is not UTF-8 text.
  static bool SetStringArray(std::string_view key, std::span<const std::string> stringArray);
  static std::vector<std::string> GetStringArray(std::string_view key);
  static std::vector<std::string> GetStringArray(std::string_view key, std::string_view defaultValue,
                                                 int defaultSize);

  // Logs key + " is a " + the kind's name + " array" for the block under the
  // key (a kind byte outside the table prints as its number); nothing for an
  // absent key.
  static void ShowArrayType(std::string_view key);

 private:
  static void SplitLong(std::int64_t input, int& lowBits, int& highBits);
};

}  // namespace QuorvaneGames
