#pragma once
// VEXA_GetAssetPath: the asset path of an object as the authoring tools know
// it. At run time there are no authoring tools: always the empty string.

#include <string>

namespace platform {
class Object;
}

namespace QuorvaneGames {

class VEXA_GetAssetPath {
 public:
  static std::string GetAssetPath(const platform::Object* /*pathObject*/) { return {}; }
};

}  // namespace QuorvaneGames
