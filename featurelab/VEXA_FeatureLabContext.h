#pragma once
// VEXA_FeatureLabContext: what every feature lab binding reaches the world
// through. It holds nothing: each property is worked out on every access, so
// a binding always acts on the current player vehicle, settings copy and
// camera.

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_Settings;
class VEXA_Camera;

class VEXA_FeatureLabContext {
 public:
  // The scene manager's active player vehicle, or none (asking for the scene
  // manager makes one when the scene has none).
  VEXA_CarController* V() const;
  // The runtime settings copy: run-time changes go here, never to the asset.
  VEXA_Settings* S() const;
  // The scene manager's active player camera, or none.
  VEXA_Camera* Cam() const;
};

}  // namespace QuorvaneGames
