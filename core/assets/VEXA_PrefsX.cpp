/*
 * Turns values the store has no slot for into integers or text, and reads them back. An array
 * setter sizes a BlockWriter, writes the elements through their Layout, and SaveBytes encodes the
 * block. The getter runs the other way: it checks the key, decodes with LoadBytes, checks length
 * and kind, then reads with a BlockReader. Single vectors, quaternions and colours travel as float
 * arrays, while string arrays build their own header and text. Nothing is kept here between calls,
 * so writer and reader must agree on kind tags, byte order and component order, or stored values
 * stop being readable.
 */
#include "vexa/core/assets/VEXA_PrefsX.h"

#include <bit>
#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>

#include "vexa/platform/app/base64.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/storage/key_value_store.h"

namespace QuorvaneGames {

namespace {

using ArrayType = VEXA_PrefsX::ArrayType;
using platform::Base64;
using platform::Debug;
using platform::Prefs;

// Put4 and Take4 move exactly 32 bits, and the bit_cast calls need a float of the same size as the
// integer.
static_assert(sizeof(int) == 4 && sizeof(float) == 4, "blocks hold 32-bit numbers");

// Indexed by the ArrayType value, so the order here must follow the enum: entry 2 is "Bool"
// because ArrayType::Bool is 2.
constexpr std::string_view kKindNames[] = {"Float",   "Int32",   "Bool",       "String",
                                           "Vector2", "Vector3", "Quaternion", "Color"};

// The kind's name; a byte outside the table as its number.
std::string KindName(std::uint8_t kind) {
  // The bound check comes first because the byte may come straight from stored text: 7 gives
  // "Color", while 8 gives "8".
  return kind < std::size(kKindNames) ? std::string(kKindNames[kind]) : std::to_string(kind);
}

void LogCorrupt(std::string_view key) { Debug::LogError("Corrupt preference file for " + std::string(key)); }

void LogWrongKind(std::string_view key, std::string_view kindName) {
  Debug::LogError(std::string(key) + " is not a " + std::string(kindName) + " array");
}

// Fills a block: the kind in byte 0, then numbers as four little-endian bytes
// each from byte 1 on.
class BlockWriter {
 public:
  // The size must be at least 1, since byte 0 is written at once, and must cover every number put
  // in later, as Put4 checks no bounds and never grows the block. The other bytes start at zero,
  // which SetBoolArray relies on.
  BlockWriter(std::size_t size, ArrayType kind) : bytes_(size) { bytes_[0] = static_cast<std::uint8_t>(kind); }
  void Int32(std::int32_t value) { Put4(static_cast<std::uint32_t>(value)); }
  // Copies the bit pattern without converting the number, so negative zero and NaN payloads are
  // kept as well.
  void Float(float value) { Put4(std::bit_cast<std::uint32_t>(value)); }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  void Put4(std::uint32_t bits) {
    // Lowest byte first, whatever the machine's own byte order: 300 is 0x12C and becomes 2C 01 00
    // 00, and -2 becomes FE FF FF FF.
    for (int shift = 0; shift < 32; shift += 8) bytes_[idx_++] = static_cast<std::uint8_t>(bits >> shift);
  }
  std::vector<std::uint8_t> bytes_;
  std::size_t idx_ = 1;  // the next byte; just past the kind
};

// Reads a block's numbers from byte 1 on; the caller checks the length first.
class BlockReader {
 public:
  // Holds a view only, so the decoded bytes must outlive the reader.
  explicit BlockReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::int32_t Int32() { return static_cast<std::int32_t>(Take4()); }
  float Float() { return std::bit_cast<float>(Take4()); }

 private:
  std::uint32_t Take4() {
    std::uint32_t bits = 0;
    // The byte is widened to unsigned before the shift; as a plain int, a byte of 128 or more
    // shifted by 24 would reach the sign bit. 2C 01 00 00 gives 0x2C + 0x100 = 300.
    for (int shift = 0; shift < 32; shift += 8) bits |= std::uint32_t{bytes_[idx_++]} << shift;
    return bits;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t idx_ = 1;
};

// Per element type of the numeric arrays: its kind tag, its number of 4-byte
// components and how one element is written and read, components in order.
template <class T>
struct Layout;

// The primary template has no body, so SetValue or GetValue for a type without a specialization
// fails to compile.
template <>
struct Layout<int> {
  static constexpr ArrayType kind = ArrayType::Int32;
  static constexpr std::size_t components = 1;
  static void Write(BlockWriter& block, int value) { block.Int32(value); }
  static int Read(BlockReader& block) { return block.Int32(); }
};

template <>
struct Layout<float> {
  static constexpr ArrayType kind = ArrayType::Float;
  static constexpr std::size_t components = 1;
  static void Write(BlockWriter& block, float value) { block.Float(value); }
  static float Read(BlockReader& block) { return block.Float(); }
};

// The vector, quaternion and colour kinds: their float members in order.
template <class T, ArrayType Kind, auto... Members>
struct FloatMembersLayout {
  static constexpr ArrayType kind = Kind;
  // Counted from the member list, so the block size and the reads and writes cannot drift apart:
  // three members make 12 bytes an element.
  static constexpr std::size_t components = sizeof...(Members);
  // The comma fold writes the members in list order, the same order in which Read fills them.
  static void Write(BlockWriter& block, const T& value) { (block.Float(value.*Members), ...); }
  static T Read(BlockReader& block) {
    T value;
    ((value.*Members = block.Float()), ...);  // a comma fold runs left to right
    return value;
  }
};

using platform::Color;
using platform::Quaternion;
using platform::Vector2;
using platform::Vector3;

// The order of the member pointers is the stored order. Swapping two of them would still compile
// but would exchange those components in blocks already saved.
template <>
struct Layout<Vector2> : FloatMembersLayout<Vector2, ArrayType::Vector2, &Vector2::x, &Vector2::y> {};
template <>
struct Layout<Vector3> : FloatMembersLayout<Vector3, ArrayType::Vector3, &Vector3::x, &Vector3::y, &Vector3::z> {};
template <>
struct Layout<Quaternion>
    : FloatMembersLayout<Quaternion, ArrayType::Quaternion, &Quaternion::x, &Quaternion::y, &Quaternion::z,
                         &Quaternion::w> {};
template <>
struct Layout<Color> : FloatMembersLayout<Color, ArrayType::Color, &Color::r, &Color::g, &Color::b, &Color::a> {};

// Stores the block as Base64 text; false when the store refuses the write.
bool SaveBytes(std::string_view key, std::span<const std::uint8_t> bytes) {
  return Prefs::SetString(key, Base64::Encode(bytes)).ok();
}

// The block stored as Base64 text under a present key; none, with the
// corrupt-file error logged, when the text is not Base64.
std::optional<std::vector<std::uint8_t>> LoadBytes(std::string_view key) {
  // Callers check HasKey first, so an absent key does not end up here and get reported as corrupt.
  platform::Base64Decoded decoded = Base64::Decode(Prefs::GetString(key));
  if (!decoded) {
    LogCorrupt(key);
    return std::nullopt;
  }
  // The move is spelled out because a member of a local object is not moved implicitly on return;
  // without it the bytes would be copied.
  return std::move(decoded.bytes);
}

template <class T>
bool SetValue(std::string_view key, std::span<const T> array) {
  // One kind byte plus four per component: two Vector3 elements need 1 + 4 * 3 * 2 = 25 bytes. An
  // empty array still gives a one-byte block, so its key is present and reads back as empty.
  BlockWriter block(1 + 4 * Layout<T>::components * array.size(), Layout<T>::kind);
  for (const T& element : array) Layout<T>::Write(block, element);
  return SaveBytes(key, block.bytes());
}

template <class T>
std::vector<T> GetValue(std::string_view key) {
  if (!Prefs::HasKey(key)) return {};
  const std::optional<std::vector<std::uint8_t>> block = LoadBytes(key);
  if (!block) return {};
  constexpr std::size_t elementBytes = 4 * Layout<T>::components;
  // The empty test must come first, because size() - 1 would wrap round on an empty block. After
  // the kind byte only whole elements may follow: for Vector3, 25 bytes leave 24 and pass, while
  // 26 leave 25 and fail. This also keeps the reader below within bounds.
  if (block->empty() || (block->size() - 1) % elementBytes != 0) {
    LogCorrupt(key);
    return {};
  }
  // Kinds can share an element size, so length alone cannot tell them apart: a Quaternion block
  // and a Color block both use 16 bytes an element. As the length is tested first, a single
  // Vector2 (9 bytes) read as Vector3 is logged as corrupt, not as the wrong kind.
  if ((*block)[0] != static_cast<std::uint8_t>(Layout<T>::kind)) {
    LogWrongKind(key, KindName(static_cast<std::uint8_t>(Layout<T>::kind)));
    return {};
  }
  const std::size_t count = (block->size() - 1) / elementBytes;
  std::vector<T> result;
  result.reserve(count);
  BlockReader reader(*block);
  for (std::size_t i = 0; i < count; ++i) result.push_back(Layout<T>::Read(reader));
  return result;
}

// The plain getter's result for a present key, else defaultSize copies of
// the default (none for a size below 1).
template <class T, class Value, class Getter>
std::vector<T> ValueOrFilled(std::string_view key, const Value& defaultValue, int defaultSize, Getter get) {
  // Only presence of the key decides. A present key whose array is empty or unreadable gives the
  // getter's empty result, never the filled one.
  if (Prefs::HasKey(key)) return get(key);
  // Must come before the cast below, which would turn a negative size into an enormous count.
  if (defaultSize <= 0) return {};
  // T(defaultValue) is an explicit conversion, which the string getter needs to make a std::string
  // from its string_view default.
  return std::vector<T>(static_cast<std::size_t>(defaultSize), T(defaultValue));
}

template <class T>
std::vector<T> NumericOrFilled(std::string_view key, const T& defaultValue, int defaultSize) {
  return ValueOrFilled<T>(key, defaultValue, defaultSize, GetValue<T>);
}

}  // namespace

bool VEXA_PrefsX::SetBool(std::string_view name, bool value) { return Prefs::SetInt(name, value ? 1 : 0).ok(); }

// Any stored integer other than 1 reads as false, so 2 is false too.
bool VEXA_PrefsX::GetBool(std::string_view name) { return Prefs::GetInt(name) == 1; }

bool VEXA_PrefsX::GetBool(std::string_view name, bool defaultValue) {
  // The default goes through the same 1 or 0 coding, so it passes the comparison unchanged. It
  // does not rescue odd values: a stored 2 gives false even when the default is true.
  return Prefs::GetInt(name, defaultValue ? 1 : 0) == 1;
}

// Works on the unsigned pattern so that the shift brings in zeros and neither half depends on the
// sign. 5000000000 splits into high 1 and low 705032704; 4294967295 splits into high 0 and low -1,
// as the low half's top bit becomes the int's sign.
void VEXA_PrefsX::SplitLong(std::int64_t input, int& lowBits, int& highBits) {
  const auto bits = static_cast<std::uint64_t>(input);
  lowBits = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
  highBits = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
}

namespace {
std::int64_t JoinLong(int lowBits, int highBits) {
  // Both halves go through uint32_t before they are widened. Without that, a low half of -1 would
  // be sign-extended and overwrite the high half: high 0 and low -1 must give 4294967295, not -1.
  return static_cast<std::int64_t>((std::uint64_t{static_cast<std::uint32_t>(highBits)} << 32) |
                                   static_cast<std::uint32_t>(lowBits));
}
std::string LowKey(std::string_view key) { return std::string(key) + "_lowBits"; }
std::string HighKey(std::string_view key) { return std::string(key) + "_highBits"; }
}  // namespace

// Nothing is written under the plain key, so HasKey(key) does not tell whether a long was stored.
void VEXA_PrefsX::SetLong(std::string_view key, std::int64_t value) {
  int lowBits = 0;
  int highBits = 0;
  SplitLong(value, lowBits, highBits);
  (void)Prefs::SetInt(LowKey(key), lowBits);
  (void)Prefs::SetInt(HighKey(key), highBits);
}

std::int64_t VEXA_PrefsX::GetLong(std::string_view key) {
  return JoinLong(Prefs::GetInt(LowKey(key)), Prefs::GetInt(HighKey(key)));
}

std::int64_t VEXA_PrefsX::GetLong(std::string_view key, std::int64_t defaultValue) {
  int lowBits = 0;
  int highBits = 0;
  SplitLong(defaultValue, lowBits, highBits);
  // Each half falls back on its own. With both absent, the two halves of the default join into the
  // default again: -2 splits into low -2 and high -1 and comes back as -2.
  return JoinLong(Prefs::GetInt(LowKey(key), lowBits), Prefs::GetInt(HighKey(key), highBits));
}

// The block carries the Float kind, not Vector2, so GetVector2Array on this key logs the wrong
// kind and gives an empty array.
bool VEXA_PrefsX::SetVector2(std::string_view key, platform::Vector2 vector) {
  const float parts[] = {vector.x, vector.y};
  return SetFloatArray(key, parts);
}

bool VEXA_PrefsX::SetVector3(std::string_view key, platform::Vector3 vector) {
  const float parts[] = {vector.x, vector.y, vector.z};
  return SetFloatArray(key, parts);
}

bool VEXA_PrefsX::SetQuaternion(std::string_view key, platform::Quaternion vector) {
  const float parts[] = {vector.x, vector.y, vector.z, vector.w};
  return SetFloatArray(key, parts);
}

bool VEXA_PrefsX::SetColor(std::string_view key, platform::Color color) {
  const float parts[] = {color.r, color.g, color.b, color.a};
  return SetFloatArray(key, parts);
}

platform::Vector2 VEXA_PrefsX::GetVector2(std::string_view key) {
  const std::vector<float> f = GetFloatArray(key);
  // An absent key, an unreadable block and a short array all arrive here as too few elements, so
  // this one test covers them and guards the indexing.
  return f.size() >= 2 ? platform::Vector2(f[0], f[1]) : platform::Vector2();
}

platform::Vector3 VEXA_PrefsX::GetVector3(std::string_view key) {
  const std::vector<float> f = GetFloatArray(key);
  return f.size() >= 3 ? platform::Vector3(f[0], f[1], f[2]) : platform::Vector3();
}

platform::Quaternion VEXA_PrefsX::GetQuaternion(std::string_view key) {
  const std::vector<float> f = GetFloatArray(key);
  // The fallback is the identity because an all-zero quaternion is not a rotation.
  return f.size() >= 4 ? platform::Quaternion(f[0], f[1], f[2], f[3]) : platform::Quaternion::identity();
}

platform::Color VEXA_PrefsX::GetColor(std::string_view key) {
  const std::vector<float> f = GetFloatArray(key);
  return f.size() >= 4 ? platform::Color(f[0], f[1], f[2], f[3]) : platform::Color();
}

// The default stands in for an absent key only. If the key holds a float array of one element, the
// result is the plain getter's fallback, not defaultValue.
platform::Vector2 VEXA_PrefsX::GetVector2(std::string_view key, platform::Vector2 defaultValue) {
  return Prefs::HasKey(key) ? GetVector2(key) : defaultValue;
}

platform::Vector3 VEXA_PrefsX::GetVector3(std::string_view key, platform::Vector3 defaultValue) {
  return Prefs::HasKey(key) ? GetVector3(key) : defaultValue;
}

platform::Quaternion VEXA_PrefsX::GetQuaternion(std::string_view key, platform::Quaternion defaultValue) {
  return Prefs::HasKey(key) ? GetQuaternion(key) : defaultValue;
}

platform::Color VEXA_PrefsX::GetColor(std::string_view key, platform::Color defaultValue) {
  return Prefs::HasKey(key) ? GetColor(key) : defaultValue;
}

// The element type deduced from the span picks the Layout, and with it the kind tag and the
// element size.
bool VEXA_PrefsX::SetIntArray(std::string_view key, std::span<const int> array) { return SetValue(key, array); }
bool VEXA_PrefsX::SetFloatArray(std::string_view key, std::span<const float> array) { return SetValue(key, array); }
bool VEXA_PrefsX::SetVector2Array(std::string_view key, std::span<const platform::Vector2> array) {
  return SetValue(key, array);
}
bool VEXA_PrefsX::SetVector3Array(std::string_view key, std::span<const platform::Vector3> array) {
  return SetValue(key, array);
}
bool VEXA_PrefsX::SetQuaternionArray(std::string_view key, std::span<const platform::Quaternion> array) {
  return SetValue(key, array);
}
bool VEXA_PrefsX::SetColorArray(std::string_view key, std::span<const platform::Color> array) {
  return SetValue(key, array);
}

std::vector<int> VEXA_PrefsX::GetIntArray(std::string_view key) { return GetValue<int>(key); }
// Also the read path of the single vector, quaternion and colour getters, so an error for one of
// those keys speaks of a Float array.
std::vector<float> VEXA_PrefsX::GetFloatArray(std::string_view key) { return GetValue<float>(key); }
std::vector<platform::Vector2> VEXA_PrefsX::GetVector2Array(std::string_view key) {
  return GetValue<platform::Vector2>(key);
}
std::vector<platform::Vector3> VEXA_PrefsX::GetVector3Array(std::string_view key) {
  return GetValue<platform::Vector3>(key);
}
std::vector<platform::Quaternion> VEXA_PrefsX::GetQuaternionArray(std::string_view key) {
  return GetValue<platform::Quaternion>(key);
}
std::vector<platform::Color> VEXA_PrefsX::GetColorArray(std::string_view key) {
  return GetValue<platform::Color>(key);
}

// With the key absent, a default of 7 and a size of 3 give 7, 7, 7.
std::vector<int> VEXA_PrefsX::GetIntArray(std::string_view key, int defaultValue, int defaultSize) {
  return NumericOrFilled(key, defaultValue, defaultSize);
}
std::vector<float> VEXA_PrefsX::GetFloatArray(std::string_view key, float defaultValue, int defaultSize) {
  return NumericOrFilled(key, defaultValue, defaultSize);
}
std::vector<platform::Vector2> VEXA_PrefsX::GetVector2Array(std::string_view key, platform::Vector2 defaultValue,
                                                            int defaultSize) {
  return NumericOrFilled(key, defaultValue, defaultSize);
}
std::vector<platform::Vector3> VEXA_PrefsX::GetVector3Array(std::string_view key, platform::Vector3 defaultValue,
                                                            int defaultSize) {
  return NumericOrFilled(key, defaultValue, defaultSize);
}
std::vector<platform::Quaternion> VEXA_PrefsX::GetQuaternionArray(std::string_view key,
                                                                  platform::Quaternion defaultValue,
                                                                  int defaultSize) {
  return NumericOrFilled(key, defaultValue, defaultSize);
}
std::vector<platform::Color> VEXA_PrefsX::GetColorArray(std::string_view key, platform::Color defaultValue,
                                                        int defaultSize) {
  return NumericOrFilled(key, defaultValue, defaultSize);
}

bool VEXA_PrefsX::SetBoolArray(std::string_view key, const std::vector<bool>& boolArray) {
  const std::size_t count = boolArray.size();
  // One kind byte, four count bytes, and the bits rounded up to whole bytes: 10 booleans need 5 +
  // 17 / 8 = 7 bytes.
  BlockWriter block(5 + (count + 7) / 8, ArrayType::Bool);
  std::vector<std::uint8_t>& bytes = block.bytes();
  for (std::size_t i = 0; i < count; ++i) {
    // Only true values are written; the rest rely on the zeroed block. Boolean 9 goes to byte 5 +
    // 1 = 6, bit 1.
    if (boolArray[i]) bytes[5 + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
  }
  // The writer's position still stands at byte 1, as the loop above wrote to the bytes directly,
  // so the count lands in bytes 1 to 4. The count is needed because the padding bits of the last
  // byte look like false values.
  block.Int32(static_cast<std::int32_t>(count));
  return SaveBytes(key, bytes);
}

std::vector<bool> VEXA_PrefsX::GetBoolArray(std::string_view key) {
  if (!Prefs::HasKey(key)) return {};
  const std::optional<std::vector<std::uint8_t>> block = LoadBytes(key);
  if (!block) return {};
  // Five bytes, the kind and the count, are the least a block can have, and an empty array has
  // just those. The count read and the size() - 5 below depend on this check.
  if (block->size() <= 4) {
    LogCorrupt(key);
    return {};
  }
  const std::vector<std::uint8_t>& bytes = *block;
  if (bytes[0] != static_cast<std::uint8_t>(ArrayType::Bool)) {
    LogWrongKind(key, "boolean");
    return {};
  }
  BlockReader reader(bytes);
  const std::int32_t count = reader.Int32();
  // A count beyond the bits the block holds is damage, not a long array of
  // false: reading it would allocate what the count says.
  if (count < 0 || static_cast<std::size_t>(count) > 8 * (bytes.size() - 5)) {
    LogCorrupt(key);
    return {};
  }
  std::vector<bool> result(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = ((bytes[5 + i / 8] >> (i % 8)) & 1u) != 0;
  return result;
}

std::vector<bool> VEXA_PrefsX::GetBoolArray(std::string_view key, bool defaultValue, int defaultSize) {
  return ValueOrFilled<bool>(key, defaultValue, defaultSize,
                             [](std::string_view k) { return GetBoolArray(k); });
}

// The strings are all checked and joined before the single write at the end, so a refusal midway
// leaves the stored value untouched. For "ab" and "é" the header bytes are 3, 2, 1 and the stored
// text is "AwIB|abé".
bool VEXA_PrefsX::SetStringArray(std::string_view key, std::span<const std::string> stringArray) {
  std::vector<std::uint8_t> header(stringArray.size() + 1);
  header[0] = static_cast<std::uint8_t>(ArrayType::String);
  std::string joined;
  for (std::size_t i = 0; i < stringArray.size(); ++i) {
    // Lengths are counted in UTF-16 code units, so the text must be UTF-8.
    const std::optional<std::size_t> units = platform::Utf16Length(stringArray[i]);
    if (!units) {
      Debug::LogError("Strings must be UTF-8 text when setting " + std::string(key));
      return false;
    }
    // A length has to fit in its one header byte, so 255 units is the longest string that can be
    // stored.
    if (*units > 255) {
      Debug::LogError("Strings cannot be longer than 255 characters when setting " + std::string(key));
      return false;
    }
    header[i + 1] = static_cast<std::uint8_t>(*units);
    joined += stringArray[i];
  }
  return Prefs::SetString(key, Base64::Encode(header) + "|" + joined).ok();
}

std::vector<std::string> VEXA_PrefsX::GetStringArray(std::string_view key) {
  if (!Prefs::HasKey(key)) return {};
  const std::string text = Prefs::GetString(key);
  // Base64 never holds "|", so the first one ends the header; the strings
  // after it may hold more.
  const std::size_t bar = text.find('|');
  // Even a one-byte header takes four Base64 characters, so a bar before position 4 cannot follow
  // a whole header.
  if (bar == std::string::npos || bar < 4) {
    LogCorrupt(key);
    return {};
  }
  const platform::Base64Decoded header = Base64::Decode(std::string_view(text).substr(0, bar));
  if (!header || header.bytes.empty()) {
    LogCorrupt(key);
    return {};
  }
  if (header.bytes[0] != static_cast<std::uint8_t>(ArrayType::String)) {
    LogWrongKind(key, "string");
    return {};
  }
  std::string_view rest = std::string_view(text).substr(bar + 1);
  // Checks the whole text as UTF-8 once, before it is cut by UTF-16 lengths.
  if (!platform::Utf16Length(rest)) {
    LogCorrupt(key);
    return {};
  }
  std::vector<std::string> result;
  result.reserve(header.bytes.size() - 1);
  for (std::size_t i = 1; i < header.bytes.size(); ++i) {
    // None when the string would run past the text or end inside a character.
    const std::optional<std::string_view> piece = platform::Utf16Prefix(rest, header.bytes[i]);
    if (!piece) {
      LogCorrupt(key);
      return {};
    }
    // Copies the piece, since it is only a view into the local text.
    result.emplace_back(*piece);
    // Moves on by the piece's bytes, not by its header length: "é" counts as 1 unit but takes 2
    // bytes.
    rest.remove_prefix(piece->size());
  }
  return result;
}

std::vector<std::string> VEXA_PrefsX::GetStringArray(std::string_view key, std::string_view defaultValue,
                                                     int defaultSize) {
  return ValueOrFilled<std::string>(key, defaultValue, defaultSize,
                                    [](std::string_view k) { return GetStringArray(k); });
}

// Reads only the kind byte, without checking length or contents. Without a "|", find gives npos
// and substr keeps the whole text, so one path serves both stored forms.
void VEXA_PrefsX::ShowArrayType(std::string_view key) {
  const std::string text = Prefs::GetString(key);
  // A string array's text is its header block, "|" and the strings.
  const std::string_view blockText = std::string_view(text).substr(0, text.find('|'));
  const platform::Base64Decoded block = Base64::Decode(blockText);
  if (!block) {
    LogCorrupt(key);
    return;
  }
  // A block without bytes has no kind to name.
  if (block.bytes.empty()) return;
  Debug::Log(std::string(key) + " is a " + KindName(block.bytes[0]) + " array");
}

}  // namespace QuorvaneGames
