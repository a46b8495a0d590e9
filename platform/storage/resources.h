#pragma once
// Named assets. A ResourceStore loads assets from <root>/<name>.json, a file
// that names its type (an AudioClip also from <name>.wav or <name>.ogg, see
// platform/audio/audio_clip.h):
//
//   {"type": "QuorvaneGames.VEXA_Settings", "fields": {"verboseLog": true}}
//
// Fields missing from the file keep their in-code defaults. A missing file, a
// file of another type (logged as a warning) and a file that is not valid JSON
// (logged as an error) all count as missing, and so does a sound file that is
// refused (logged with its name; no builder stands in for it). Every result is cached by name and
// type, missing ones too, so every Load of a name returns the same object and
// reads the file once (up to kMaxMissingNames missing names are remembered).
// Names never reach outside the root: no "." or ".." parts, and a link that
// resolves outside it counts as missing. The store owns every asset it loaded
// or copied and frees them when it is cleared or destroyed.
//
// One store per runtime; the runtime makes it current, and the static facade
// Resources::Load<T>(name) goes through the current store. Main thread only.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexa/platform/storage/asset.h"
#include "vexa/platform/storage/files.h"

namespace platform {

class GameObject;

namespace detail {
// Logs the error for an operation that needs a current store and has none.
void LogNoStore(std::string_view operation, std::string_view name);
}  // namespace detail

class ResourceStore {
 public:
  // The root is the environment variable VEXA_RESOURCES_DIR when set (a
  // relative one taken from the working folder), else the project's
  // resources folder.
  ResourceStore();
  ~ResourceStore();
  ResourceStore(const ResourceStore&) = delete;
  ResourceStore& operator=(const ResourceStore&) = delete;

  // The store Resources goes through; nullptr when none. A store that is
  // destroyed while current stops being current.
  static ResourceStore* Current();
  static void SetCurrent(ResourceStore* store);

  const std::filesystem::path& root() const { return root_; }
  // Later loads read below `root`; assets already loaded stay.
  void SetRoot(std::filesystem::path root) { root_ = std::move(root); }

  // The asset of type T named `name` (a path below the root without ".json",
  // "/" separated; no "." or ".." parts), or nullptr when missing.
  template <AssetType T>
  T* Load(std::string_view name) {
    return static_cast<T*>(LoadAsset(name, detail::KindOf<T>()));
  }

  // A runtime copy of `asset`, made by its copy constructor (of its dynamic
  // type) and named after it with "(Clone)": its own fields are copied, its
  // references to other assets stay shared. The store owns the copy.
  template <class T>
    requires std::derived_from<T, Asset>
  T* Instantiate(const T& asset) {
    return static_cast<T*>(Adopt(asset.CloneObject(), asset));
  }

  // Registers a builder that makes the asset of type T named `name` when no
  // file holds it (generated sounds, for example): the first Load of that
  // name makes a default T, names it and hands it to the builder. A later
  // registration under the same name and type replaces the earlier one.
  template <AssetType T>
  void RegisterBuilder(std::string name, std::function<void(T&)> builder) {
    AddBuilder(std::move(name), detail::KindOf<T>(),
               [b = std::move(builder)](Asset& asset) { b(static_cast<T&>(asset)); });
  }

  // Frees an asset this store owns (a loaded one is read again on its next
  // Load). Pointers to it dangle afterwards. False when the store does not own it.
  bool Release(const Asset* asset);

  // Frees every asset and forgets every cached result.
  void Clear();

  std::size_t assetCount() const { return owned_.size(); }
  // Cached results, found and missing.
  std::size_t cachedCount() const { return cache_.size(); }

  // How deep a chain of assets naming the next one is followed.
  static constexpr int kMaxLoadDepth = 32;
  // How many missing names are remembered before they are forgotten.
  static constexpr std::size_t kMaxMissingNames = 1024;

 private:
  Asset* LoadAsset(std::string_view name, const detail::AssetKind& kind);
  Asset* LoadSound(const std::string& name, bool& fileFound);
  Asset* Own(std::unique_ptr<Asset> made, const std::string& name, Asset*& slot);
  void AddBuilder(std::string name, const detail::AssetKind& kind, std::function<void(Asset&)> build);
  Asset* ReadAsset(const std::string& name, const detail::AssetKind& kind, Asset*& slot);
  Asset* Adopt(std::unique_ptr<Object> copy, const Asset& original);
  friend class Resources;
  friend Asset* detail::LoadReferencedAsset(std::string_view name, const detail::AssetKind& kind);

  std::filesystem::path root_;
  // Results by (name, full type name); nullptr for a missing asset. Keying by
  // type leaves room for other kinds of named resources.
  std::map<std::pair<std::string, std::string_view>, Asset*> cache_;
  std::vector<std::unique_ptr<Asset>> owned_;  // in creation order
  struct Builder {
    std::string name;
    const detail::AssetKind* kind;
    std::function<void(Asset&)> build;
  };
  std::vector<Builder> builders_;
  std::size_t missingCount_ = 0;  // missing results cached since the last purge
  int loadDepth_ = 0;             // loads in progress, nested
};

// True for a name Load accepts: a relative "/"-separated path below the root
// with no empty, "." or ".." part, no backslash and no NUL. Loaders of other
// kinds of named resources (images) check their names with it.
bool IsSafeResourceName(std::string_view name);

// The one way a file is read from a resources folder (assets, sounds,
// textures, programs): `file` is a safe resource name with its extension
// ("Textures/VEXA_Ground.png"), read whole through Files::ReadAllBytesInFolder.
// NotFound when there is no such plain file, OutsideFolder for a name that is
// not safe or a link that leads outside `root`, Io when it cannot be read.
FileResult<std::vector<std::uint8_t>> ReadResourceFile(const std::filesystem::path& root, std::string_view file);

// The engine-style facade over the current store.
class Resources {
 public:
  // Through the current store; with none, logs an error and gives nullptr.
  template <AssetType T>
  static T* Load(std::string_view name) {
    return static_cast<T*>(LoadThroughCurrent(name, detail::KindOf<T>()));
  }
  // A template object: the dormant tree its registered builder made (built
  // once, on first use); nullptr when no template has that name.
  template <class T>
    requires std::same_as<T, GameObject>
  static GameObject* Load(std::string_view name) {
    return LoadTemplate(name);
  }
  static GameObject* LoadTemplate(std::string_view name);

 private:
  static Asset* LoadThroughCurrent(std::string_view name, const detail::AssetKind& kind);
};

// A runtime copy of an asset owned by the current store (see
// ResourceStore::Instantiate); with no store, logs an error and gives nullptr.
template <class T>
  requires std::derived_from<T, Asset>
T* InstantiateAsset(const T& asset) {
  ResourceStore* store = ResourceStore::Current();
  if (store == nullptr) {
    detail::LogNoStore("InstantiateAsset", asset.name());
    return nullptr;
  }
  return store->Instantiate(asset);
}

}  // namespace platform
