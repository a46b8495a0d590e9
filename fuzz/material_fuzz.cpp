// Fuzz target for material assets read from the resources folder (see
// resource_asset_fuzz.h): every loaded material answers for its shader, draw
// order and each property and keyword it names, and copies.
#include "fuzz/resource_asset_fuzz.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/shader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::LoadEachAs<platform::Material>(data, size, [](platform::Material& material) {
    (void)material.shaderObject();
    (void)material.GetRenderQueue();
    (void)material.LoadProblem();
    for (const auto& p : material.floats) (void)material.GetFloat(platform::Shader::PropertyToID(p.name));
    for (const auto& p : material.colors) (void)material.GetColor(p.name);
    for (const auto& p : material.vectors) (void)material.HasProperty(p.name), (void)material.GetVector(p.name);
    for (const std::string& keyword : material.keywords) (void)material.IsKeywordEnabled(keyword);
    (void)material.mainTexture();
    const platform::Material copy(material);
    (void)copy.GetColor("_Color");
  });
  return 0;
}
