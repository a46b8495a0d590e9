#pragma once
// The demo car's leaning body and its hood panel, added to a template once its
// bodywork is in place (VEXA_DemoCar::Register runs it after the template's
// own dressing):
// - a body tilt (VEXA_BodyTilt, "BodyTilt" in the add-on container) leaning
//   the "Body" object below the root (its cabin with it), where it exists;
// - a hood ("Hood", its shape on the child "HoodPanel") on top of the body's
//   front, drawn lying on the bonnet (demo/VEXA_DemoCarShape.h) with a box
//   collider, hinged at its rear edge by a configurable joint to the car's
//   body (opening up to 60°), as a detachable part of type Hood on the
//   detachable-part layer, painted like "Body".

#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

struct VEXA_DemoCarOptions;

struct VEXA_DemoCarTilt {
  static constexpr float HoodLength = 1.2f;     // m along the car
  static constexpr float HoodThickness = 0.05f;  // m
  static constexpr float HoodMass = 10.0f;      // kg

  // Adds what the options ask for (bodyTilt, hood) to the template root.
  static void Dress(platform::GameObject& root, const VEXA_DemoCarOptions& options);
  static void AddBodyTilt(platform::GameObject& root);
  static platform::GameObject* AddHood(platform::GameObject& root, const VEXA_DemoCarOptions& options);
};

}  // namespace QuorvaneGames
