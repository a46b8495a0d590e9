#pragma once
// Small shared pieces of the demo's procedural models: the unit box most
// parts are drawn with, and plain lit materials kept in the resource store.

#include <string>

#include "platform/math/color.h"

namespace platform {
class Material;
class Mesh;
}  // namespace platform

namespace QuorvaneGames::demo_parts {

// A unit box (1 m a side, centred), made once; a part scales it by its object.
platform::Mesh* UnitBox();

// The store's material `name`: the "Standard" lit shader in `color`. Built
// once per store; nullptr when no resource store is current.
platform::Material* LitMaterial(const std::string& name, platform::Color color);
// The same with the "Unlit" shader: parts that must read in any light.
platform::Material* UnlitMaterial(const std::string& name, platform::Color color);

}  // namespace QuorvaneGames::demo_parts
