#pragma once
// The Drive scene's customization bay: a marked, lit drive-in bay beside the
// road whose trigger volume opens the customization page for the player's car.

#include "apps/vexa-demo/demo_content.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"

namespace demo_app {

void AddCustomizationBay(DemoContent& content);
// The start 20 m before the bay, aimed into it.
void CustomizationBayStart(platform::Vector3& spawn, platform::Quaternion& heading);

}  // namespace demo_app
