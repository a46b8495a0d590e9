// Fuzz target for the typed values of the key-value store: any text stored
// under a key is read by every getter. Reading must not crash, trap or log
// anything but the readers' own error and kind lines, must leave the stored
// text as it was, and whatever a reader accepts must write back the same way:
// the numeric arrays to the very same text, booleans and strings to texts
// that read back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <stdlib.h>

#include "vexa/core/assets/VEXA_PrefsX.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/storage/key_value_store.h"

namespace {

using QuorvaneGames::VEXA_PrefsX;
using platform::Prefs;

constexpr std::string_view kKey = "k";
constexpr std::string_view kCopy = "copy";

// A store in a scratch folder for the whole run, removed at exit.
struct ScratchStore {
  std::filesystem::path folder;
  platform::KeyValueStore store;

  ScratchStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexa-prefs-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    if (!store.Open(folder / "prefs.sqlite")) std::abort();
    Prefs::SetCurrent(&store);
    platform::Debug::SetEcho(false);
  }
  ~ScratchStore() {
    Prefs::SetCurrent(nullptr);
    store.Close();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The lines the readers may log: the corrupt-file and wrong-kind errors, and
// the kind information of ShowArrayType.
bool Expected(const platform::LogLine& line) {
  const std::string key(kKey);
  if (line.kind == platform::LogKind::Error) {
    if (line.text == "Corrupt preference file for " + key) return true;
    for (const char* kind : {"Float", "Int32", "Vector2", "Vector3", "Quaternion", "Color", "boolean", "string"})
      if (line.text == key + " is not a " + kind + " array") return true;
    return false;
  }
  return line.kind == platform::LogKind::Log && line.text.starts_with(key + " is a ") && EndsWith(line.text, " array");
}

template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

template <class T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A numeric array that was read writes back to the text it came from.
template <class T, class Set>
void WritesBackTheSameText(const std::vector<T>& read, std::string_view text, Set set) {
  if (read.empty()) return;
  if (!set(kCopy, std::span<const T>(read)) || Prefs::GetString(kCopy) != text) std::abort();
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScratchStore scratch;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(Prefs::SetString(kKey, text).ok());

  bool unexpected = false;
  platform::Debug::Subscribe(&scratch, [&](const platform::LogLine& line) { unexpected |= !Expected(line); });

  const auto ints = VEXA_PrefsX::GetIntArray(kKey);
  const auto floats = VEXA_PrefsX::GetFloatArray(kKey);
  const auto vector2s = VEXA_PrefsX::GetVector2Array(kKey);
  const auto vector3s = VEXA_PrefsX::GetVector3Array(kKey);
  const auto quaternions = VEXA_PrefsX::GetQuaternionArray(kKey);
  const auto colors = VEXA_PrefsX::GetColorArray(kKey);
  const auto bools = VEXA_PrefsX::GetBoolArray(kKey);
  const auto strings = VEXA_PrefsX::GetStringArray(kKey);
  // The key is present, so the defaulted getters read what the plain ones do.
  Check(SameBytes(VEXA_PrefsX::GetIntArray(kKey, 7, 3), ints));
  Check(SameBytes(VEXA_PrefsX::GetFloatArray(kKey, 7.0f, 3), floats));
  Check(SameBytes(VEXA_PrefsX::GetVector2Array(kKey, {7, 7}, 3), vector2s));
  Check(SameBytes(VEXA_PrefsX::GetVector3Array(kKey, {7, 7, 7}, 3), vector3s));
  Check(SameBytes(VEXA_PrefsX::GetQuaternionArray(kKey, {7, 7, 7, 7}, 3), quaternions));
  Check(SameBytes(VEXA_PrefsX::GetColorArray(kKey, {7, 7, 7, 7}, 3), colors));
  Check(VEXA_PrefsX::GetBoolArray(kKey, true, 3) == bools);
  Check(VEXA_PrefsX::GetStringArray(kKey, "seven", 3) == strings);
  Check(SameBytes(VEXA_PrefsX::GetVector2(kKey, {7, 7}), VEXA_PrefsX::GetVector2(kKey)));
  Check(SameBytes(VEXA_PrefsX::GetVector3(kKey, {7, 7, 7}), VEXA_PrefsX::GetVector3(kKey)));
  Check(SameBytes(VEXA_PrefsX::GetQuaternion(kKey, {7, 7, 7, 7}), VEXA_PrefsX::GetQuaternion(kKey)));
  Check(SameBytes(VEXA_PrefsX::GetColor(kKey, {7, 7, 7, 7}), VEXA_PrefsX::GetColor(kKey)));
  // A string slot reads as no integer: false and the defaults.
  Check(!VEXA_PrefsX::GetBool(kKey) && VEXA_PrefsX::GetBool(kKey, false) == false);
  Check(VEXA_PrefsX::GetLong(kKey) == 0 && VEXA_PrefsX::GetLong(kKey, -5) == -5);
  VEXA_PrefsX::ShowArrayType(kKey);

  platform::Debug::Unsubscribe(&scratch);
  Check(!unexpected);
  Check(Prefs::GetString(kKey) == text);

  WritesBackTheSameText(ints, text, VEXA_PrefsX::SetIntArray);
  WritesBackTheSameText(floats, text, VEXA_PrefsX::SetFloatArray);
  WritesBackTheSameText(vector2s, text, VEXA_PrefsX::SetVector2Array);
  WritesBackTheSameText(vector3s, text, VEXA_PrefsX::SetVector3Array);
  WritesBackTheSameText(quaternions, text, VEXA_PrefsX::SetQuaternionArray);
  WritesBackTheSameText(colors, text, VEXA_PrefsX::SetColorArray);
  if (!bools.empty()) Check(VEXA_PrefsX::SetBoolArray(kCopy, bools) && VEXA_PrefsX::GetBoolArray(kCopy) == bools);
  if (!strings.empty())
    Check(VEXA_PrefsX::SetStringArray(kCopy, strings) && VEXA_PrefsX::GetStringArray(kCopy) == strings);
  return 0;
}
