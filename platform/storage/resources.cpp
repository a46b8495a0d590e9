#include "vexa/platform/storage/resources.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_clip.h"

namespace platform {

namespace {

ResourceStore* g_current = nullptr;
// The store whose Load is reading fields right now: references inside an asset
// resolve through the store that loads it.
ResourceStore* g_loading = nullptr;

enum class Severity { Warning, Error };

// Every line this file logs goes through here.
void Report(Severity severity, const std::string& text, const Object* context = nullptr) {
  if (severity == Severity::Warning)
    Debug::LogWarning(text, context);
  else
    Debug::LogError(text, context);
}

// A resource name is a relative path below the root: "/"-separated parts, none
// empty, "." or "..", no backslash or NUL, so a name read from a file can never
// reach outside the resources folder.
bool IsSafeName(std::string_view name) {
  if (name.empty()) return false;
  if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find('/', start);
    const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// Sets the loading store for the lifetime of the scope.
class LoadingScope {
 public:
  explicit LoadingScope(ResourceStore* store) : previous_(g_loading) { g_loading = store; }
  ~LoadingScope() { g_loading = previous_; }
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;

 private:
  ResourceStore* previous_;
};

}  // namespace

namespace detail {

void LogNoStore(std::string_view operation, std::string_view name) {
  Report(Severity::Error,
         std::string(operation) + ": no resource store is current; " + LogQuoted(name) + " is missing.");
}

Asset* LoadReferencedAsset(std::string_view name, const AssetKind& kind) {
  ResourceStore* store = g_loading != nullptr ? g_loading : g_current;
  if (store == nullptr) {
    LogNoStore("Resources.Load", name);
    return nullptr;
  }
  return store->LoadAsset(name, kind);
}

}  // namespace detail

ResourceStore::ResourceStore() {
  const char* fromEnvironment = std::getenv("VEXA_RESOURCES_DIR");
  root_ = fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : VEXA_DEFAULT_RESOURCES_DIR;
  // Absolute from the start, whatever the working folder becomes.
  std::error_code error;
  if (std::filesystem::path absolute = std::filesystem::absolute(root_, error); !error) root_ = std::move(absolute);
}

ResourceStore::~ResourceStore() {
  Clear();
  if (g_current == this) g_current = nullptr;
}

ResourceStore* ResourceStore::Current() { return g_current; }

void ResourceStore::SetCurrent(ResourceStore* store) { g_current = store; }

bool IsSafeResourceName(std::string_view name) { return IsSafeName(name); }

Asset* ResourceStore::LoadAsset(std::string_view name, const detail::AssetKind& kind) {
  const std::pair<std::string, std::string_view> key{std::string(name), kind.type->fullName};
  if (auto cached = cache_.find(key); cached != cache_.end()) return cached->second;
  // A chain of assets naming the next one is read recursively: past the bound
  // the reference reads as missing (uncached, so a shallower load still finds
  // it) instead of running out of stack. A cycle ends at the asset being read.
  if (loadDepth_ >= kMaxLoadDepth) {
    Report(Severity::Warning, "Resources: " + LogQuoted(name) + " is referenced more than " +
                                  std::to_string(kMaxLoadDepth) + " assets deep; the reference reads as missing.");
    return nullptr;
  }
  // Names never found are cached too, but only so many: past the bound the
  // missing ones are forgotten (and looked up again when asked for).
  if (missingCount_ >= kMaxMissingNames) {
    std::erase_if(cache_, [](const auto& entry) { return entry.second == nullptr; });
    missingCount_ = 0;
  }
  // Cached as missing until the asset exists; std::map keeps the slot valid
  // while nested loads insert more entries (they only ever drop missing ones,
  // and this slot holds the asset before any nested load starts).
  Asset*& slot = cache_[key];
  slot = nullptr;
  ++loadDepth_;
  Asset* asset = ReadAsset(key.first, kind, slot);
  --loadDepth_;
  if (asset == nullptr) ++missingCount_;
  return asset;
}

FileResult<std::vector<std::uint8_t>> ReadResourceFile(const std::filesystem::path& root, std::string_view file) {
  if (!IsSafeName(file)) {
    FileResult<std::vector<std::uint8_t>> refused;
    refused.status = FileStatus::Failure(FileError::OutsideFolder,
                                         LogQuoted(file) + " is not a resource name below " + root.string());
    return refused;
  }
  return Files::ReadAllBytesInFolder(root / std::string(file), root);
}

Asset* ResourceStore::ReadAsset(const std::string& name, const detail::AssetKind& kind, Asset*& slot) {
  if (!IsSafeName(name)) {
    Report(Severity::Warning, "Resources: " + LogQuoted(name) + " is not a valid resource name; the asset is missing.");
    return nullptr;
  }
  const std::filesystem::path path = root_ / (name + ".json");
  FileResult<std::vector<std::uint8_t>> file = ReadResourceFile(root_, name + ".json");
  if (file.status.error == FileError::NotFound) {
    if (kind.type == &AudioClip::StaticType()) {
      bool soundFile = false;
      if (Asset* sound = LoadSound(name, soundFile)) return slot = sound;
      if (soundFile) return nullptr;  // refused and logged: the clip stays missing
    }
    for (const Builder& builder : builders_)
      if (builder.kind == &kind && builder.name == name) {
        Asset* asset = Own(kind.make(), name, slot);
        builder.build(*asset);
        return asset;
      }
    return nullptr;  // a missing asset is no error
  }
  // A link (the file or a folder on its way) may point anywhere: only what
  // resolves inside the resources folder is read.
  if (file.status.error == FileError::OutsideFolder) {
    Report(Severity::Warning, "Resources: " + LogQuoted(name) +
                                  " is a link to a file outside the resources folder; the asset is missing.");
    return nullptr;
  }
  if (!file) {
    Report(Severity::Error,
           "Resources: " + LogQuoted(name) + " could not be read (" + LogQuoted(file.message()) + "); the asset is missing.");
    return nullptr;
  }
  const std::string text(file.value.begin(), file.value.end());
  nlohmann::json document;
  const JsonResult parsed = ParseJson(text, document);
  const auto type = document.is_object() ? document.find("type") : document.end();
  if (!parsed || type == document.end() || !type->is_string()) {
    Report(Severity::Error, "Resources: " + LogQuoted(name) + " (" + LogQuoted(path.string()) +
                                ") is not an asset file: " +
                                (parsed ? std::string("expected an object naming its \"type\"") : parsed.message) +
                                "; the asset is missing.");
    return nullptr;
  }
  const std::string& typeName = type->get_ref<const std::string&>();
  if (typeName != kind.type->fullName) {
    Report(Severity::Warning, "Resources: " + LogQuoted(name) + " is a " + LogQuoted(typeName) + ", not a " +
                                  std::string(kind.type->fullName) + "; the asset is missing.");
    return nullptr;
  }

  Asset* asset = Own(kind.make(), name, slot);  // before the fields: a reference back to it finds it

  const auto fields = document.find("fields");
  JsonResult read;
  if (fields == document.end()) {
    // every field keeps its default
  } else if (fields->is_object()) {
    LoadingScope loading(this);
    read = kind.read(*fields, *asset);
  } else {
    read = {false, std::string("fields: expected an object, found ") + fields->type_name()};
  }
  if (!read)
    Report(Severity::Warning,
           "Resources: " + LogQuoted(name) + " has unreadable fields, which keep their defaults:\n" + read.message,
           asset);
  if (const std::string problem = asset->LoadProblem(); !problem.empty())
    Report(Severity::Warning, "Resources: " + LogQuoted(name) + ": " + problem, asset);
  return asset;
}

Asset* ResourceStore::Own(std::unique_ptr<Asset> made, const std::string& name, Asset*& slot) {
  Asset* asset = made.get();
  asset->SetName(name);
  owned_.push_back(std::move(made));
  slot = asset;
  return asset;
}

// <name>.wav, else <name>.ogg, decoded into a clip. `fileFound` tells whether
// one of them was there: a file that is refused is logged and gives no clip.
Asset* ResourceStore::LoadSound(const std::string& name, bool& fileFound) {
  const std::pair<const char*, AudioFileKind> kinds[] = {{".wav", AudioFileKind::Wav}, {".ogg", AudioFileKind::OggVorbis}};
  fileFound = false;
  for (const auto& [extension, fileKind] : kinds) {
    const std::string fileName = name + extension;
    const FileResult<std::vector<std::uint8_t>> file = ReadResourceFile(root_, fileName);
    if (file.status.error == FileError::NotFound) continue;
    fileFound = true;
    if (file.status.error == FileError::OutsideFolder) {
      Report(Severity::Warning, "Resources: " + LogQuoted(name) +
                                    " is a link to a file outside the resources folder; the clip is missing.");
      return nullptr;
    }
    if (!file) {
      Report(Severity::Error, "Resources: " + LogQuoted(name) + " could not be read (" + LogQuoted(file.message()) +
                                  "); the clip is missing.");
      return nullptr;
    }
    auto clip = std::make_unique<AudioClip>();
    std::string reason;
    if (!clip->Decode(file.value, fileKind, reason)) {
      Report(Severity::Error, "Resources: " + LogQuoted(name) + " (" + LogQuoted((root_ / fileName).string()) +
                                  ") is refused: " + reason +
                                  "; the clip is missing.");
      return nullptr;
    }
    Asset* unused = nullptr;
    return Own(std::move(clip), name, unused);
  }
  return nullptr;
}

void ResourceStore::AddBuilder(std::string name, const detail::AssetKind& kind, std::function<void(Asset&)> build) {
  for (Builder& b : builders_)
    if (b.kind == &kind && b.name == name) {
      b.build = std::move(build);
      return;
    }
  builders_.push_back({std::move(name), &kind, std::move(build)});
}

Asset* ResourceStore::Adopt(std::unique_ptr<Object> copy, const Asset& original) {
  auto* asset = dynamic_cast<Asset*>(copy.get());
  if (asset == nullptr) {
    Report(Severity::Error, "Resources: " + LogQuoted(original.name()) + " cannot be copied.", &original);
    return nullptr;
  }
  copy.release();
  owned_.emplace_back(asset);
  asset->SetName(original.name() + "(Clone)");
  return asset;
}

bool ResourceStore::Release(const Asset* asset) {
  auto owned = std::find_if(owned_.begin(), owned_.end(), [&](const auto& a) { return a.get() == asset; });
  if (owned == owned_.end()) return false;
  std::erase_if(cache_, [&](const auto& entry) { return entry.second == asset; });
  owned_.erase(owned);
  return true;
}

void ResourceStore::Clear() {
  cache_.clear();
  missingCount_ = 0;
  while (!owned_.empty()) owned_.pop_back();  // newest first
}

Asset* Resources::LoadThroughCurrent(std::string_view name, const detail::AssetKind& kind) {
  if (g_current == nullptr) {
    detail::LogNoStore("Resources.Load", name);
    return nullptr;
  }
  return g_current->LoadAsset(name, kind);
}

}  // namespace platform
