#pragma once
// The demo car's dentable bodywork: a "Body" object below the car's root
// drawing the box of the body collider as a mesh whose faces are cut into
// small squares (so that an impact finds vertices within the dent radius),
// and the damage module that dents it along the contact normal.

#include "platform/scene/game_object.h"

namespace platform {
class Material;
}

namespace QuorvaneGames {

class VEXA_Damage;
class VEXA_DeformationSolver;
struct VEXA_DemoCarOptions;

struct VEXA_DemoCarBody {
  static constexpr int Subdivisions = 12;  // squares along each side of every face

  // Adds "Body" to the (dormant) template root: the collider's box at its
  // centre, painted with `paint` (the default material when none). The mesh
  // is kept by the runtime; the damage module dents per-car copies of it.
  static platform::GameObject* AddBody(platform::GameObject& root, const VEXA_DemoCarOptions& options,
                                       platform::Material* paint = nullptr);
  // Adds the damage module ("Damage") with dents along the contact normal.
  static VEXA_Damage* AddDamage(platform::GameObject& root);
  // Makes `damage` soft-bodied (wheel damage off): a "VEXA_DeformationSolver"
  // child with its solver, which finishes every ready island in a step and
  // builds on the main thread when `mainThreadBuild`.
  static VEXA_DeformationSolver* AddDeformationSolver(VEXA_Damage& damage, bool mainThreadBuild);
};

}  // namespace QuorvaneGames
