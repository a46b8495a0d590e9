/*
 * Describes the renderer's shaders in a constant table and answers lookups over it: a shader by
 * name, a property by name or id, and the keywords that are on. Shader objects are thin pointers
 * into that table, built at compile time in the same order. Three things change at run time: the
 * property name table, which only grows, and the lists of global keywords and stripped shaders,
 * which register a reset with StaticResets on first use. KeywordMask joins a material's keywords
 * with the global ones into bits numbered by the shader's own keyword list.
 */
#include "vexa/platform/render/shader.h"

#include <algorithm>
#include <array>
#include <deque>
#include <unordered_map>
#include <vector>

#include "vexa/platform/runtime/runtime.h"

namespace platform {

namespace {

// _MainTex_ST defaults to scale 1 and offset 0, which leaves texture coordinates unchanged, and
// black emission adds no light.
constexpr ShaderProperty kLitProperties[] = {
    {"_Color", ShaderPropertyType::Color, {1, 1, 1, 1}},
    {"_MainTex", ShaderPropertyType::Texture, {1, 1, 1, 1}},
    {"_MainTex_ST", ShaderPropertyType::Vector, {1, 1, 0, 0}},
    {"_EmissionColor", ShaderPropertyType::Color, {0, 0, 0, 1}},
};
// The lit set without _EmissionColor. "Unlit Vertex Color" uses it too, so that shader is blended
// yet declares no _SoftFade.
constexpr ShaderProperty kUnlitProperties[] = {
    {"_Color", ShaderPropertyType::Color, {1, 1, 1, 1}},
    {"_MainTex", ShaderPropertyType::Texture, {1, 1, 1, 1}},
    {"_MainTex_ST", ShaderPropertyType::Vector, {1, 1, 0, 0}},
};
// Blended surfaces fade out where they come near the opaque scene behind
// them (over _SoftFade m) when SOFT_EDGES is on.
constexpr ShaderProperty kBlendedLitProperties[] = {
    {"_Color", ShaderPropertyType::Color, {1, 1, 1, 1}},
    {"_MainTex", ShaderPropertyType::Texture, {1, 1, 1, 1}},
    {"_MainTex_ST", ShaderPropertyType::Vector, {1, 1, 0, 0}},
    {"_EmissionColor", ShaderPropertyType::Color, {0, 0, 0, 1}},
    {"_SoftFade", ShaderPropertyType::Float, {0.5f, 0, 0, 0}},
};
constexpr ShaderProperty kBlendedUnlitProperties[] = {
    {"_Color", ShaderPropertyType::Color, {1, 1, 1, 1}},
    {"_MainTex", ShaderPropertyType::Texture, {1, 1, 1, 1}},
    {"_MainTex_ST", ShaderPropertyType::Vector, {1, 1, 0, 0}},
    {"_SoftFade", ShaderPropertyType::Float, {0.5f, 0, 0, 0}},
};

// A keyword's place in its list is its bit in KeywordMask, so reordering a list changes the masks.
// SOFT_EDGES is bit 1 in the blended lit list but bit 0 in the blended unlit one.
constexpr const char* kLitKeywords[] = {"_EMISSION"};
constexpr const char* kBlendedLitKeywords[] = {"_EMISSION", "SOFT_EDGES"};
constexpr const char* kBlendedUnlitKeywords[] = {"SOFT_EDGES"};

// Vehicle light effects: headlight beams and pools, the blob shadow.
constexpr ShaderProperty kLightConeProperties[] = {
    {"_TintColor", ShaderPropertyType::Color, {1, 1, 1, 1}},
    {"_Intensity", ShaderPropertyType::Float, {1, 0, 0, 0}},
    {"_EdgeSoftness", ShaderPropertyType::Float, {5, 0, 0, 0}},
    {"_InvFade", ShaderPropertyType::Float, {1, 0, 0, 0}},
};
// A different keyword from SOFT_EDGES: turning one on globally leaves the other alone.
constexpr const char* kLightConeKeywords[] = {"_SOFTFADE_ON"};
// Property names are matched exactly, so the texture here is found as "Base_Map" and a lookup of
// "_MainTex" gives nullptr.
constexpr ShaderProperty kLightSplashDecalProperties[] = {
    {"Base_Map", ShaderPropertyType::Texture, {1, 1, 1, 1}},
    {"_Intensity", ShaderPropertyType::Float, {1, 0, 0, 0}},
    {"_FadeFactor", ShaderPropertyType::Float, {1, 0, 0, 0}},
};
constexpr ShaderProperty kFakeShadowProperties[] = {
    {"_Intensity", ShaderPropertyType::Float, {1, 0, 0, 0}},
};
// The blurred wheel drawn over a spinning wheel: 0 hides it, 1 and above
// show it fully.
constexpr ShaderProperty kWheelBlurProperties[] = {
    {"_Color", ShaderPropertyType::Color, {1, 1, 1, 1}},
    {"_BlurIntensity", ShaderPropertyType::Float, {0, 0, 0, 0}},
};

// The row order fixes Shader::index() and the order of all(), so a row put in the middle shifts
// the index of those after it. The property and keyword spans point at the arrays above, which
// have to stay static. Fake Shadow takes the lowest transparent queue, 2501, and so draws before
// the other blended shaders at 3000.
constexpr ShaderInfo kInfos[] = {
    {"Standard", ShaderProgram::Surface, true, ShaderBlend::Opaque, true, RenderQueue::kGeometry, kLitProperties,
     kLitKeywords},
    {"Unlit", ShaderProgram::Surface, false, ShaderBlend::Opaque, true, RenderQueue::kGeometry, kUnlitProperties, {}},
    {"Transparent", ShaderProgram::Surface, true, ShaderBlend::AlphaBlend, false, RenderQueue::kTransparent,
     kBlendedLitProperties, kBlendedLitKeywords},
    {"Additive", ShaderProgram::Surface, false, ShaderBlend::Additive, false, RenderQueue::kTransparent,
     kBlendedUnlitProperties, kBlendedUnlitKeywords},
    // Particles of smoke and dust: alpha blended, lit from any side.
    {"Particles/Lit", ShaderProgram::ThinSurface, true, ShaderBlend::AlphaBlend, false, RenderQueue::kTransparent,
     kBlendedLitProperties, kBlendedLitKeywords},
    // Sprites, billboards and trails: unlit, alpha blended.
    {"Sprite", ShaderProgram::Surface, false, ShaderBlend::AlphaBlend, false, RenderQueue::kTransparent,
     kBlendedUnlitProperties, kBlendedUnlitKeywords},
    // Effect meshes: colour times vertex colour (times the texture), unlit,
    // alpha blended.
    {"Unlit Vertex Color", ShaderProgram::Surface, false, ShaderBlend::AlphaBlend, false, RenderQueue::kTransparent,
     kUnlitProperties, {}},
    // Vehicle light effects.
    {"Quorvane Games/VEXA/Light Cone", ShaderProgram::LightCone, false, ShaderBlend::Additive, false,
     RenderQueue::kTransparent, kLightConeProperties, kLightConeKeywords},
    {"Quorvane Games/VEXA/Light Splash Decal", ShaderProgram::LightSplashDecal, false, ShaderBlend::Additive, false,
     RenderQueue::kTransparent, kLightSplashDecalProperties, {}},
    {"Quorvane Games/VEXA/Fake Shadow", ShaderProgram::FakeShadow, false, ShaderBlend::AlphaBlend, false,
     RenderQueue::kTransparentQueueStart, kFakeShadowProperties, {}},
    {"Quorvane Games/VEXA/Wheel Blur", ShaderProgram::WheelBlur, false, ShaderBlend::AlphaBlend, false,
     RenderQueue::kTransparent, kWheelBlurProperties, {}},
};

// Shader has no default constructor, so the array can't be made first and filled later. The index
// pack expands to Shader(&kInfos[0]), Shader(&kInfos[1]) and so on, one for each row.
constexpr std::array<Shader, std::size(kInfos)> MakeShaders() {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Shader, sizeof...(I)>{Shader(&kInfos[I])...};
  }(std::make_index_sequence<std::size(kInfos)>{});
}
constexpr std::array<Shader, std::size(kInfos)> kShaders = MakeShaders();

// KeywordMask gives each keyword one bit of a 32-bit mask; a list longer than kMaxKeywords stops
// the build instead of shifting too far.
static_assert(std::all_of(std::begin(kInfos), std::end(kInfos),
                          [](const ShaderInfo& s) { return s.keywords.size() <= Shader::kMaxKeywords; }));

// Together with std::equal_to<>, is_transparent lets the map be searched with a string_view,
// without building a std::string for each lookup.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Both containers grow together: ids maps a name to its index in names. A deque leaves its
// existing strings in place when it grows at the end, so the views that PropertyName returns stay
// valid; a vector would move them.
struct PropertyNames {
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> ids;
  std::deque<std::string> names{std::string()};  // by id; id 0 is no property
};

// Unlike the two lists below, this table has no registered reset, so ids that callers keep still
// name the same properties after a runtime ends and another starts.
PropertyNames& Names() {
  static PropertyNames names;
  return names;
}

std::vector<std::string>& GlobalKeywords() {
  static std::vector<std::string> keywords;
  static const bool registered = [] {
    StaticResets::Register(&Shader::ResetGlobalKeywords);
    return true;
  }();
  (void)registered;
  return keywords;
}

std::vector<std::string>& StrippedShaders() {
  static std::vector<std::string> names;
  static const bool registered = [] {
    StaticResets::Register([] { StrippedShaders().clear(); });
    return true;
  }();
  (void)registered;
  return names;
}

}  // namespace

const Shader* Shader::Find(std::string_view name) {
  for (const Shader& s : kShaders)
    if (s.name() == name) {
      // An unknown name and a stripped one both give nullptr. Stripping affects this lookup alone:
      // all() still lists the shader, and pointers found earlier keep working.
      const auto& stripped = StrippedShaders();
      if (!stripped.empty() && std::find(stripped.begin(), stripped.end(), name) != stripped.end()) return nullptr;
      return &s;
    }
  return nullptr;
}

void Shader::SetStripped(std::string_view name, bool stripped) {
  auto& names = StrippedShaders();
  // Erasing first keeps at most one entry per name, so stripping twice is undone by a single call
  // with false.
  std::erase_if(names, [&](const std::string& n) { return n == name; });
  if (stripped) names.emplace_back(name);
}

std::span<const Shader> Shader::all() { return kShaders; }

// Works only for a Shader that points into kInfos; the subtraction means nothing for one built
// around another ShaderInfo.
int Shader::index() const { return static_cast<int>(info_ - kInfos); }

// Id 0 and unknown ids turn into an empty name, which the overload below answers with nullptr.
const ShaderProperty* Shader::FindProperty(int propertyId) const { return FindProperty(PropertyName(propertyId)); }

const ShaderProperty* Shader::FindProperty(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const ShaderProperty& p : info_->properties)
    if (name == p.name) return &p;
  return nullptr;
}

// With _EMISSION on the material and SOFT_EDGES on globally, "Transparent" gives binary 11, or 3,
// while "Sprite" gives 1. Keywords that the shader doesn't declare are ignored.
std::uint32_t Shader::KeywordMask(std::span<const std::string> materialKeywords) const {
  const std::vector<std::string>& global = GlobalKeywords();
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < info_->keywords.size(); ++i) {
    const std::string_view k = info_->keywords[i];
    const bool on = std::find(materialKeywords.begin(), materialKeywords.end(), k) != materialKeywords.end() ||
                    std::find(global.begin(), global.end(), k) != global.end();
    if (on) mask |= std::uint32_t{1} << i;
  }
  return mask;
}

int Shader::PropertyToID(std::string_view name) {
  PropertyNames& n = Names();
  auto it = n.ids.find(name);
  if (it != n.ids.end()) return it->second;
  // Taken before the name is appended, so it equals the new entry's index. The first name finds
  // just the empty entry 0 and gets id 1.
  const int id = static_cast<int>(n.names.size());
  n.names.emplace_back(name);
  n.ids.emplace(std::string(name), id);
  return id;
}

std::string_view Shader::PropertyName(int id) {
  const PropertyNames& n = Names();
  if (id <= 0 || static_cast<std::size_t>(id) >= n.names.size()) return {};
  return n.names[static_cast<std::size_t>(id)];
}

// Enabling is not counted: a keyword is stored once, and one DisableKeyword turns it off however
// often it was enabled.
void Shader::EnableKeyword(std::string_view keyword) {
  auto& k = GlobalKeywords();
  if (std::find(k.begin(), k.end(), keyword) == k.end()) k.emplace_back(keyword);
}

void Shader::DisableKeyword(std::string_view keyword) {
  auto& k = GlobalKeywords();
  std::erase_if(k, [&](const std::string& s) { return s == keyword; });
}

// Looks at the global list alone; a keyword set on a material doesn't show here.
bool Shader::IsKeywordEnabled(std::string_view keyword) {
  const auto& k = GlobalKeywords();
  return std::find(k.begin(), k.end(), keyword) != k.end();
}

void Shader::ResetGlobalKeywords() { GlobalKeywords().clear(); }

}  // namespace platform
