// Fuzz target for the input-action asset and its binding overrides: the
// input is the asset's fields JSON, then (after a NUL byte) an overrides
// document. Nothing may crash, throw or trap; the asset written back must read
// again, and the overrides it saves must load into it again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/input/input_action_asset.h"
#include "vexa/platform/runtime/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<platform::Runtime> runtime = [] {
    platform::Debug::SetEcho(false);
    platform::RuntimeOptions options;
    options.freshDataFolder = false;
    return std::make_unique<platform::Runtime>(options);
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t split = text.find('\0');
  const std::string_view fields = text.substr(0, split);
  const std::string_view overrides = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);

  platform::InputActionAsset asset;
  (void)asset.LoadFromJsonText(fields);
  platform::InputActionAsset reread;
  if (!reread.LoadFromJsonText(asset.ToJsonText(false))) std::abort();

  (void)asset.LoadBindingOverridesFromJson(overrides);
  const std::string saved = asset.SaveBindingOverridesAsJson();
  if (!asset.LoadBindingOverridesFromJson(saved)) std::abort();
  return 0;
}
