/*
 * Reads JSON into typed values without stopping at the first mismatch: JsonReader's methods check
 * type and range, and on a mismatch call Fail, which adds a line headed by the current path to one
 * message. A PathScope lengthens that path for as long as it lives, so scopes must end in the
 * reverse of the order they began. Floats are matched against their shortest decimal text, so that
 * a written value reads back as the same float. ParseJson and DumpJson convert between JSON values
 * and text.
 */
#include "vexa/platform/storage/json_record.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "vexa/platform/app/debug.h"

namespace platform {

namespace {

constexpr int kListedIssues = 20;
// Halfway between the largest float and 2^128: doubles below it round to a
// finite float.
constexpr double kFloatRangeEnd = 0x1.ffffffp127;

// The float that JSON number `number` was written from. Casting alone can land
// one step off when the decimal text sits next to a float midpoint (rounding
// twice: text to double to float), so the neighbours are checked too.
float FloatFromWritten(double number) {
  const float nearest = static_cast<float>(number);
  if (detail::FloatAsWritten(nearest) == number) return nearest;
  for (float neighbour : {std::nextafter(nearest, std::numeric_limits<float>::infinity()),
                          std::nextafter(nearest, -std::numeric_limits<float>::infinity())}) {
    // The step up from the largest float is infinity, which has no JSON number and is passed over.
    // If neither neighbour matches, the text had digits no float would write, and the nearest
    // value stands.
    if (std::isfinite(neighbour) && detail::FloatAsWritten(neighbour) == number) return neighbour;
  }
  return nearest;
}

// NaN and the infinities from their text form.
bool NonFiniteFromText(const std::string& text, double& value) {
  if (text == "NaN") {
    value = std::numeric_limits<double>::quiet_NaN();
  } else if (text == "Infinity") {
    value = std::numeric_limits<double>::infinity();
  } else if (text == "-Infinity") {
    value = -std::numeric_limits<double>::infinity();
  } else {
    return false;
  }
  return true;
}

}  // namespace

namespace detail {

// Gives the double that the float's shortest text reads back as, which differs from plain
// widening: 0.1f widens to 0.10000000149011612, but is written "0.1" and so gives 0.1.
double FloatAsWritten(float value) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  double result = 0;
  std::from_chars(text, written.ptr, result);
  return result;
}

namespace {
template <class Bits>
const char* NonFiniteTextOf(Bits bits, Bits exponentMask, Bits signMask) {
  // Exponent bits all set mark an infinity or NaN; any other value is finite and gives null. A
  // fraction bit then means NaN: 0x7fc00000 is NaN, while 0xff800000 has only the sign left and
  // gives "-Infinity".
  if ((bits & exponentMask) != exponentMask) return nullptr;
  if ((bits & ~(exponentMask | signMask)) != 0) return "NaN";
  return (bits & signMask) != 0 ? "-Infinity" : "Infinity";
}
}  // namespace

const char* NonFiniteText(float value) {
  return NonFiniteTextOf<std::uint32_t>(std::bit_cast<std::uint32_t>(value), 0x7f800000u, 0x80000000u);
}

const char* NonFiniteText(double value) {
  return NonFiniteTextOf<std::uint64_t>(std::bit_cast<std::uint64_t>(value), 0x7ff0000000000000u,
                                        0x8000000000000000u);
}

}  // namespace detail

// The old length is taken before the dot is added, so the destructor removes dot and key together.
// Inside "curve", key "keys" and then index 2 give "curve.keys[2]".
JsonReader::PathScope::PathScope(JsonReader& reader, std::string_view key)
    : reader_(reader), length_(reader.path_.size()) {
  if (!reader_.path_.empty()) reader_.path_ += '.';
  reader_.path_ += key;
}

JsonReader::PathScope::PathScope(JsonReader& reader, std::size_t index)
    : reader_(reader), length_(reader.path_.size()) {
  reader_.path_ += '[';
  reader_.path_ += std::to_string(index);
  reader_.path_ += ']';
}

JsonReader::PathScope::~PathScope() { reader_.path_.resize(length_); }

void JsonReader::Fail(std::string_view reason) {
  ++issues_;
  // Issues 1 to 20 are listed, the 21st adds the closing note, and later ones are only counted,
  // which bounds the message for a large broken input.
  if (issues_ > kListedIssues + 1) return;
  if (!message_.empty()) message_ += '\n';
  if (issues_ > kListedIssues) {
    message_ += "(further issues not listed)";
    return;
  }
  if (!path_.empty()) {
    message_ += path_;
    message_ += ": ";
  }
  message_ += reason;
}

void JsonReader::Expected(std::string_view what, const nlohmann::json& json) {
  std::string reason = "expected ";
  reason += what;
  reason += ", found ";
  reason += json.type_name();
  Fail(reason);
}

bool JsonReader::ExpectArray(const nlohmann::json& json) {
  if (json.is_array()) return true;
  Expected("an array", json);
  return false;
}

// On a mismatch value keeps what it had, so a caller's default survives; the string, double and
// float readers do the same.
void JsonReader::ReadBool(const nlohmann::json& json, bool& value) {
  if (!json.is_boolean()) return Expected("a boolean", json);
  value = json.get<bool>();
}

void JsonReader::ReadString(const nlohmann::json& json, std::string& value) {
  if (!json.is_string()) return Expected("a string", json);
  value = json.get_ref<const std::string&>();
}

void JsonReader::ReadDouble(const nlohmann::json& json, double& value) {
  if (json.is_string()) {
    if (!NonFiniteFromText(json.get_ref<const std::string&>(), value)) Fail("expected a number, found a string");
    return;
  }
  if (!json.is_number()) return Expected("a number", json);
  value = json.get<double>();
}

void JsonReader::ReadFloat(const nlohmann::json& json, float& value) {
  double number = 0;
  if (json.is_string()) {
    if (NonFiniteFromText(json.get_ref<const std::string&>(), number))
      value = std::isnan(number) ? std::numeric_limits<float>::quiet_NaN()
                                 : std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(number));
    else
      Fail("expected a number, found a string");
    return;
  }
  if (!json.is_number()) return Expected("a number", json);
  number = json.get<double>();
  // Checked before the cast, since converting a double beyond float's range is undefined.
  if (!std::isfinite(number) || std::fabs(number) >= kFloatRangeEnd) {
    Fail("the number is out of float range");
    return;
  }
  value = FloatFromWritten(number);
}

bool JsonReader::ReadSigned(const nlohmann::json& json, std::int64_t minimum, std::int64_t maximum,
                            std::int64_t& value) {
  bool inRange = false;
  // Tested first because is_number_integer is true for unsigned numbers too, and 2^63 read as
  // signed would turn negative. Only maximum is compared, which relies on minimum being at most 0
  // and maximum not being negative.
  if (json.is_number_unsigned()) {
    const auto number = json.get<std::uint64_t>();
    inRange = number <= static_cast<std::uint64_t>(maximum);
    value = inRange ? static_cast<std::int64_t>(number) : 0;
  } else if (json.is_number_integer()) {
    value = json.get<std::int64_t>();
    inRange = value >= minimum && value <= maximum;
  } else if (json.is_number_float()) {
    const double number = json.get<double>();
    // 3.0 and 1e3 are stored as floating point and pass as 3 and 1000; 2.5 fails, and is quoted
    // because its type name would only say "number".
    if (!std::isfinite(number) || std::trunc(number) != number) {
      Fail("expected an integer, found " + json.dump());
      return false;
    }
    // The strict < matters at the top: the largest int64 rounds up to 2^63 as a double, and <=
    // would let 2^63 through to a cast that cannot hold it.
    inRange = number >= static_cast<double>(minimum) && number < static_cast<double>(maximum) + 1.0;
    value = inRange ? static_cast<std::int64_t>(number) : 0;
  } else {
    Expected("an integer", json);
    return false;
  }
  if (!inRange)
    Fail(json.dump() + " is out of range [" + std::to_string(minimum) + ", " + std::to_string(maximum) + "]");
  return inRange;
}

bool JsonReader::ReadUnsigned(const nlohmann::json& json, std::uint64_t maximum, std::uint64_t& value) {
  bool inRange = false;
  if (json.is_number_unsigned()) {
    value = json.get<std::uint64_t>();
    inRange = value <= maximum;
  } else if (json.is_number_integer()) {
    inRange = false;  // negative
  } else if (json.is_number_float()) {
    const double number = json.get<double>();
    if (!std::isfinite(number) || std::trunc(number) != number) {
      Fail("expected an integer, found " + json.dump());
      return false;
    }
    // For a maximum of 255 the test is number < 256; for the largest uint64 it is number < 2^64.
    inRange = number >= 0 && number < static_cast<double>(maximum) + 1.0;
    value = inRange ? static_cast<std::uint64_t>(number) : 0;
  } else {
    Expected("an integer", json);
    return false;
  }
  if (!inRange) Fail(json.dump() + " is out of range [0, " + std::to_string(maximum) + "]");
  return inRange;
}

nlohmann::ordered_json JsonCodec<AnimationCurve>::Write(const AnimationCurve& curve) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["keys"] = ToJson(curve.keys());
  out["preWrapMode"] = ToJson(curve.preWrapMode());
  out["postWrapMode"] = ToJson(curve.postWrapMode());
  return out;
}

namespace {
bool IsWrapMode(WrapMode mode) {
  switch (mode) {
    case WrapMode::Default:
    case WrapMode::Clamp:
    case WrapMode::Loop:
    case WrapMode::PingPong:
    case WrapMode::ClampForever:
      return true;
  }
  return false;
}
}  // namespace

void JsonCodec<AnimationCurve>::Read(const nlohmann::json& json, AnimationCurve& curve, JsonReader& reader) {
  if (json.is_array() || json.is_object()) {
    std::vector<Keyframe> keys = curve.keys();
    if (json.is_array())
      reader.Read(json, keys);
    else
      reader.ReadMember(json, "keys", keys);
    curve.SetKeys(std::move(keys));
  }
  if (!json.is_object()) {
    if (!json.is_array()) reader.Expected("a curve object", json);
    return;
  }
  WrapMode pre = curve.preWrapMode();
  WrapMode post = curve.postWrapMode();
  reader.ReadMember(json, "preWrapMode", pre);
  reader.ReadMember(json, "postWrapMode", post);
  // An enum read from JSON can hold a number that names no mode, so each is checked before it
  // reaches the curve; one bad mode does not keep the other from being set.
  if (IsWrapMode(pre))
    curve.SetPreWrapMode(pre);
  else
    reader.Fail("preWrapMode: " + std::to_string(static_cast<int>(pre)) + " is no wrap mode");
  if (IsWrapMode(post))
    curve.SetPostWrapMode(post);
  else
    reader.Fail("postWrapMode: " + std::to_string(static_cast<int>(post)) + " is no wrap mode");
}

JsonResult ParseJson(std::string_view text, nlohmann::json& json) {
  try {
    json = nlohmann::json::parse(text.begin(), text.end());
    return {};
  } catch (const std::exception& e) {
    // A failed parse leaves no earlier content behind in json.
    json = nullptr;
    // The parser's message ends with the token it read last, which can be the
    // rest of the text: it goes out quoted and capped.
    return {false, "not valid JSON: " + LogQuoted(e.what())};
  }
}

std::string DumpJson(const nlohmann::ordered_json& json, bool pretty) {
  // An indent of -1 gives a single line. Bytes that are not valid UTF-8 become U+FFFD; the default
  // handler would throw instead.
  return json.dump(pretty ? 2 : -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace platform
