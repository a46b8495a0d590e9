/*
 * Provides a camera posed to look at a point and the list that probes write their calls to.
 */
#include "tests/support/runtime_fixture.h"

#include "vexa/platform/render/camera.h"
#include "vexa/platform/scene/transform.h"

namespace platform_test {

platform::Camera* ViewingCamera(platform::Vector3 target) {
  platform::GameObject* object = platform::GameObject::Create("ViewingCamera");
  object->transform().SetPosition(target + platform::Vector3(0.0f, 6.0f, -15.0f));
  object->transform().LookAt(target);
  return object->AddComponent<platform::Camera>();
}

std::vector<std::string>& Trace() {
  // Built on first use and kept for the whole process, so entries stay until a test clears them.
  static std::vector<std::string> trace;
  return trace;
}

}  // namespace platform_test
