#pragma once
// The demo car's dentable bodywork: a "Body" object below the car's root
// drawing the car's low-poly body (demo/VEXA_DemoCarShape.h) on the body
// collider's box, dense enough that an impact finds vertices within the dent
// radius, and the damage module that dents it along the contact normal.

#include "vexa/platform/scene/game_object.h"

namespace platform {
class Material;
}

namespace QuorvaneGames {

class VEXA_Damage;
class VEXA_DeformationSolver;
struct VEXA_DemoCarOptions;

struct VEXA_DemoCarBody {
  // Adds "Body" to the (dormant) template root, at the collider box's centre:
  // painted with `paint` (the default material when none), its door band
  // with `accent` (the paint when none), dark glass and trim. The mesh is
  // kept by the runtime; the damage module dents per-car copies of it.
  static platform::GameObject* AddBody(platform::GameObject& root, const VEXA_DemoCarOptions& options,
                                       platform::Material* paint = nullptr, platform::Material* accent = nullptr);
  // Adds the damage module ("Damage") with dents along the contact normal.
  static VEXA_Damage* AddDamage(platform::GameObject& root);
  // Makes `damage` soft-bodied (wheel damage off): a "VEXA_DeformationSolver"
  // child with its solver, which finishes every ready island in a step and
  // builds on the main thread when `mainThreadBuild`.
  static VEXA_DeformationSolver* AddDeformationSolver(VEXA_Damage& damage, bool mainThreadBuild);
};

}  // namespace QuorvaneGames
