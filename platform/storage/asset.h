#pragma once
// Asset: the base of settings and registry objects loaded by name from the
// resources folder. A subclass holds authored data as public fields with their
// in-code defaults and declares its type and field list:
//
//   class VEXA_Settings : public platform::Asset {
//     PLATFORM_TYPE(VEXA_Settings, platform::Asset, "QuorvaneGames.VEXA_Settings", 0)
//    public:
//     bool verboseLog = false;
//   };
//   PLATFORM_FIELDS_DERIVED(QuorvaneGames::VEXA_Settings, platform::Asset, verboseLog)
//
// A field of type T* (or const T*) with T an asset type refers to another
// asset: it is written as that asset's name and read by loading that name
// through the resource store (nullptr when missing or of another type).

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/scene/object.h"
#include "vexa/platform/scene/type_info.h"
#include "vexa/platform/storage/json_record.h"

namespace platform {

class Asset : public Object {
  PLATFORM_TYPE(Asset, Object, "platform.Asset", 0)

 public:
  Asset() = default;
  Asset(const Asset&) = default;
  Asset& operator=(const Asset&) = default;
  ~Asset() override = default;

  // What is wrong with the values just read that reading each field could
  // not see (a name that refers to nothing): empty when nothing is. The
  // resource store logs it as a warning once the fields are read; the asset
  // loads all the same.
  virtual std::string LoadProblem() const { return {}; }
};

template <class T>
concept AssetType = std::derived_from<T, Asset> && HasFields<T>;

namespace detail {

// How to make and fill an asset of one type; one per type, compared by address.
struct AssetKind {
  const TypeInfo* type;
  std::unique_ptr<Asset> (*make)();
  JsonResult (*read)(const nlohmann::json& fields, Asset& asset);
};

template <AssetType T>
const AssetKind& KindOf() {
  static const AssetKind kind{
      &T::StaticType(),
      []() -> std::unique_ptr<Asset> { return std::make_unique<T>(); },
      [](const nlohmann::json& fields, Asset& asset) { return FromJson(fields, static_cast<T&>(asset)); },
  };
  return kind;
}

// The asset named `name` of the given kind, loaded through the store that is
// loading right now (else the current one); nullptr when missing. Defined in
// resources.cpp.
Asset* LoadReferencedAsset(std::string_view name, const AssetKind& kind);

}  // namespace detail

// Asset references: the referenced asset's name, or null for none.
template <class T>
  requires AssetType<std::remove_const_t<T>>
struct JsonCodec<T*> {
  static nlohmann::ordered_json Write(T* asset) {
    if (asset == nullptr) return nullptr;
    return asset->name();
  }
  static void Read(const nlohmann::json& json, T*& asset, JsonReader& reader) {
    if (json.is_null()) {
      asset = nullptr;
      return;
    }
    if (!json.is_string()) return reader.Expected("an asset name", json);
    const std::string& name = json.get_ref<const std::string&>();
    if (name.empty()) {
      asset = nullptr;
      return;
    }
    using Target = std::remove_const_t<T>;
    asset = static_cast<Target*>(detail::LoadReferencedAsset(name, detail::KindOf<Target>()));
    if (asset == nullptr)
      reader.Fail("no asset " + LogQuoted(name) + " of type " + std::string(Target::StaticType().fullName));
  }
};

}  // namespace platform

PLATFORM_FIELDS(platform::Asset)
