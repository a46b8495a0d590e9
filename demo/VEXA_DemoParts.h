#pragma once
// Small shared pieces of the demo's procedural models: the unit box most
// parts are drawn with, and plain lit materials kept in the resource store.

#include <string>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/vector3.h"

namespace platform {
class Material;
class Mesh;
class MeshRenderer;
class Transform;
}  // namespace platform

namespace QuorvaneGames::demo_parts {

// A unit box (1 m a side, centred), made once; a part scales it by its object.
platform::Mesh* UnitBox();
// A cylinder along y of radius 0.5 and height 1 (32 sides, with tangents), made once.
platform::Mesh* UnitCylinder();

// The store's material `name`: the "Standard" lit shader in `color`. Built
// once per store; nullptr when no resource store is current.
platform::Material* LitMaterial(const std::string& name, platform::Color color);
// The same with the "Unlit" shader: parts that must read in any light.
platform::Material* UnlitMaterial(const std::string& name, platform::Color color);
// The same with the alpha-blended "Transparent" shader.
platform::Material* BlendedMaterial(const std::string& name, platform::Color color);

// A unit-box part below `parent`: at `local`, scaled to `scale` (m), drawn in `material`.
platform::MeshRenderer* BoxPart(const char* name, platform::Transform& parent, platform::Material* material,
                                platform::Vector3 local, platform::Vector3 scale);

}  // namespace QuorvaneGames::demo_parts
