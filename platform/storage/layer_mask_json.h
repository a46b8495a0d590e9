#pragma once
// The JSON form of a layer mask: its bits as one integer (-1 for every layer).

#include "vexa/platform/scene/layers.h"
#include "vexa/platform/storage/json_record.h"

namespace platform {

template <>
struct JsonCodec<LayerMask> {
  static nlohmann::ordered_json Write(const LayerMask& mask) { return static_cast<std::int64_t>(mask.value); }
  static void Read(const nlohmann::json& json, LayerMask& mask, JsonReader& reader) { reader.Read(json, mask.value); }
};

}  // namespace platform
