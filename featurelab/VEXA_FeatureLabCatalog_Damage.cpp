// The damage page: the damage switch and dent strength, repair, the fuel
// tank, two notes about the demo world, zone health, the damage mechanics
// with the fire status and a zone-damage test, and the soft-body solver with
// its stiffness preset, four dent tests aimed at the faces of the car's
// rendered box and a state readout. The mechanics and the solver are made on
// demand as children of the damage component's object; no entry destroys one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "vexa/core/VEXA.h"
#include "vexa/core/modules/VEXA_FuelTank.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/damage/VEXA_DamageZone.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog_Internal.h"
#include "vexa/featurelab/VEXA_FeatureLabContext.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

using featurelab_detail::FieldGet;
using featurelab_detail::FieldSet;
using featurelab_detail::Require;
using featurelab_detail::Vehicle;
using featurelab_detail::WithSideState;
using Ctx = VEXA_FeatureLabContext;
using platform::Vector3;
using Solver = VEXA_DeformationSolver;

// Passed as the category of every entry that BuildDamage adds.
constexpr VEXA_FeatureLabCategory kWreckCategory = VEXA_FeatureLabCategory::Damage;
// Subtracted from zoneHealth values, which run from 0 to 100, so four presses take a full zone
// through 75, 50 and 25 to 0. The entry's button label and description spell out the same 25 and
// have to change with it.
constexpr float kWreckFrontTestStep = 25.0f;  // zone health points one front test takes
// All four dent tests hit with this same strength; only the direction differs between them.
constexpr float kWreckTestImpulse = 2.0f;
// Each reason text is handed to an entry next to the predicate that decides whether the entry is
// offered, so the wording has to name what that predicate checks. This one goes with
// WreckHasDamage.
const char* const kWreckNoDamageReason = "Vehicle has no VEXA_Damage component (optional add-on).";
const char* const kWreckZoneReason = "Needs VEXA_Damage with Track Zone Health.";
const char* const kWreckFuelReason = "Vehicle has no Fuel Tank add-on (VEXA_OtherAddons > VEXA_FuelTank).";
const char* const kWreckSolverReason = "Turn Soft-Body Deformation on first.";
const char* const kWreckDentReason = "Needs Soft-Body Deformation on, and Mesh Deformation enabled on VEXA_Damage.";
// Starts with a space because it is joined directly onto the end of a sentence.
const char* const kWreckDentDescriptionTail = " Repair Vehicle pulls it back out.";

// A figure rounded to the nearest integer, halves to the even neighbour (the
// default rounding mode), as an integer text.
std::string WreckRounded(float value) {
  // Converting an infinity or NaN to an integer is undefined in C++, so those values go to the
  // text formatter instead. Finite examples: 62.5 gives "62", 63.5 gives "64".
  if (!std::isfinite(value)) return platform::Format(value, "0");
  return std::to_string(static_cast<long long>(std::nearbyint(static_cast<double>(value))));
}

// For callbacks that cannot work without the component and want a reference. Predicates and
// callbacks that must cope with its absence read the handle with get() and test the pointer
// instead.
VEXA_Damage& WreckDamage(const Ctx& c) { return Require(Vehicle(c).Damage(), "VEXA_Damage"); }
bool WreckHasDamage(const Ctx& c) { return Vehicle(c).Damage().get() != nullptr; }
// The null test has to come first, since the flag lives on the component. Zone entries need both
// halves: a damage component may be present with zone tracking switched off.
bool WreckTracksZones(const Ctx& c) {
  const VEXA_Damage* damage = Vehicle(c).Damage().get();
  return damage != nullptr && damage->trackZoneHealth;
}

bool WreckGetEnabled(const Ctx& c) { return WreckDamage(c).enabled(); }
void WreckSetEnabled(const Ctx& c, bool on) { WreckDamage(c).SetEnabled(on); }

// Goes through the VEXA facade, which takes a Ref to the controller, so the reference is wrapped
// here. The damage component itself is not touched directly.
void WreckRepair(const Ctx& c) { VEXA::Repair(platform::Ref<VEXA_CarController>(&Vehicle(c))); }
std::string WreckRepairStatus(const Ctx& c) { return WreckDamage(c).repaired ? "Intact" : "Damaged"; }

// The tank hangs off the add-ons manager, so there are two lookups, each with its own name to tell
// which link was absent.
VEXA_FuelTank& WreckTank(const Ctx& c) {
  VEXA_OtherAddons& addOns = Require(Vehicle(c).OtherAddonsManager(), "VEXA_OtherAddons");
  return Require(addOns.FuelTank(), "VEXA_FuelTank");
}
// Walks the same two links as WreckTank but answers false when either is null, so it can be asked
// about a vehicle without add-ons.
bool WreckHasTank(const Ctx& c) {
  VEXA_OtherAddons* addOns = Vehicle(c).OtherAddonsManager().get();
  return addOns != nullptr && addOns->FuelTank().get() != nullptr;
}
void WreckRefill(const Ctx& c) { WreckTank(c).Refill(); }
std::string WreckFuelLevel(const Ctx& c) {
  const VEXA_FuelTank& tank = WreckTank(c);
  return platform::Format(tank.fuelTankCapacity, "F1") + " L (" + WreckRounded(tank.fuelTankFillAmount * 100.0f) +
         "%)";
}

// The text is fixed, so the context goes unnamed; the parameter stays because the entry expects a
// callback of this shape.
std::string WreckStations(const Ctx&) {
  return "Drive into the marked zones in the demo scene: GAS STATIONS refuel the tank over time, REPAIR STATIONS fix "
         "all damage instantly, and CUSTOMIZATION STATIONS open the mod shop.";
}
std::string WreckSpikeStrips(const Ctx&) {
  return "Spike strips puncture any tire that rolls over them \u2014 the wheel deflates and loses grip. Re-inflate "
         "with the Inflate Tires control in the Wheels category, or press Repair Vehicle (repair also re-inflates all "
         "tires).";
}

// GetZoneHealth is scaled by 100 here, so 0.75 reads "75", while WreckFrontTest works on the
// stored zoneHealth points unscaled. Mixing the two scales would put the figures out by a factor
// of 100.
std::string WreckZone(const VEXA_Damage& damage, VEXA_DamageZone zone) {
  return WreckRounded(damage.GetZoneHealth(zone) * 100.0f);
}
// R stands for rear and Rt for right. A car with only its front hurt could read "F 75  R 100  L
// 100  Rt 100".
std::string WreckZoneHealth(const Ctx& c) {
  const VEXA_Damage& damage = WreckDamage(c);
  return "F " + WreckZone(damage, VEXA_DamageZone::Front) + "  R " + WreckZone(damage, VEXA_DamageZone::Rear) +
         "  L " + WreckZone(damage, VEXA_DamageZone::Left) + "  Rt " + WreckZone(damage, VEXA_DamageZone::Right);
}

// The two modules the damage component can have made for it: the switch on
// the damage component, the vehicle's getter and the name of the child the
// lab makes when the vehicle has none.
template <class Module>
struct WreckChild;
// The primary template is only declared, so using the helpers below with a module that has no
// specialisation fails to compile.
template <>
struct WreckChild<VEXA_DamageMechanics> {
  // A pointer to member, so the shared templates can read and write the right flag with
  // damage->*Switch without knowing which module they serve.
  static constexpr bool VEXA_Damage::*Switch = &VEXA_Damage::mechanicalDamage;
  // Used only to name a newly created object. Lookups go through the vehicle's getter, not through
  // this name.
  static constexpr const char* Name = "VEXA_DamageMechanics";
  static VEXA_DamageMechanics* Find(VEXA_CarController& v) { return v.DamageMechanics().get(); }
};
template <>
struct WreckChild<Solver> {
  static constexpr bool VEXA_Damage::*Switch = &VEXA_Damage::softBodyDeformation;
  static constexpr const char* Name = "VEXA_DeformationSolver";
  // Yields a raw pointer that is null when the vehicle has no solver; the templates rely on that
  // null to choose between reusing and creating.
  static Solver* Find(VEXA_CarController& v) { return v.DeformationSolver().get(); }
};

// Sets the damage component's switch; true makes the module when the vehicle
// has none (initialised on the vehicle); the module found or made is then
// enabled or disabled with the switch.
template <class Module>
void WreckSetChild(const Ctx& c, bool on) {
  VEXA_CarController& v = Vehicle(c);
  VEXA_Damage* damage = v.Damage().get();
  // Without the damage component there is neither a flag to set nor a parent for a new child, so
  // nothing is changed.
  if (damage == nullptr) return;
  // Written before the module is looked up, so switching off works even if no module was ever
  // made: then the flag is the only thing that changes.
  damage->*WreckChild<Module>::Switch = on;
  // Looking first means that switching on again reuses the existing module instead of adding a
  // second one.
  Module* module = WreckChild<Module>::Find(v);
  if (on && module == nullptr) {
    platform::GameObject* child = platform::GameObject::Create(WreckChild<Module>::Name, &damage->transform());
    // A zero local pose puts the child exactly at the damage object's position and rotation.
    child->transform().SetLocalPositionAndRotation(Vector3::zero(), platform::Quaternion::identity());
    module = child->AddComponent<Module>();
    // The module is given its vehicle before the SetEnabled call below. A module that was found
    // rather than made is not initialised again.
    if (module != nullptr) module->Initialize(&v);
  }
  // Serves both the found and the new module. Switching off only disables, so the module stays for
  // the next switch on; the pointer is null here when off is asked for and there is no module.
  if (module != nullptr) module->SetEnabled(on);
}

// Side state of the two switches: whether the module existed, its enabled
// state and the damage component's switch. A module the exercise made is
// destroyed with its object.
template <class Module>
void WreckSaveChild(const Ctx& c, VEXA_FeatureLabSideState& out) {
  VEXA_CarController& v = Vehicle(c);
  const Module* module = WreckChild<Module>::Find(v);
  const VEXA_Damage* damage = v.Damage().get();
  // WreckRestoreChild reads these slots by position: existence, enabled, switch. A vehicle with
  // the flag set but no module saves as 0, 0, 1. Reordering the pushes means reordering the reads.
  out.push_back(module != nullptr ? 1.0f : 0.0f);
  out.push_back(module != nullptr && module->enabled() ? 1.0f : 0.0f);
  out.push_back(damage != nullptr && damage->*WreckChild<Module>::Switch ? 1.0f : 0.0f);
}
template <class Module>
void WreckRestoreChild(const Ctx& c, const VEXA_FeatureLabSideState& in) {
  // A list too short to hold all three slots restores nothing, rather than being read past its
  // end.
  if (in.size() < 3) return;
  VEXA_CarController& v = Vehicle(c);
  if (Module* module = WreckChild<Module>::Find(v)) {
    // Flags are stored as 0 or 1, and 0.5 splits them. A module present now but absent at save
    // time is removed together with the object that carries it.
    if (in[0] > 0.5f)
      module->SetEnabled(in[1] > 0.5f);
    else
      platform::DestroyImmediate(&module->gameObject());
  }
  // Restored separately from the module, so the flag returns to its saved value even when no
  // module is found. With 0, 0, 0 saved and the switch turned on since, the child is destroyed and
  // the flag cleared.
  if (VEXA_Damage* damage = v.Damage().get()) damage->*WreckChild<Module>::Switch = in[2] > 0.5f;
}

// On means that the flag and the module agree. A set flag with a missing or disabled module reads
// as off, and so does an enabled module with the flag cleared.
bool WreckGetMechanics(const Ctx& c) {
  VEXA_CarController& v = Vehicle(c);
  const VEXA_Damage* damage = v.Damage().get();
  const VEXA_DamageMechanics* mechanics = v.DamageMechanics().get();
  return damage != nullptr && damage->mechanicalDamage && mechanics != nullptr && mechanics->enabled();
}

// The entry is offered with just a damage component, so missing mechanics are an ordinary case
// here and give a hint instead of going through Require. Fire is tested before heat, so a burning
// car shows the fire intensity only.
std::string WreckFireStatus(const Ctx& c) {
  const VEXA_DamageMechanics* mechanics = Vehicle(c).DamageMechanics().get();
  if (mechanics == nullptr) return "\u2014 (turn Damage Mechanics on)";
  if (mechanics->IsOnFire()) return "BURNING " + WreckRounded(mechanics->FireIntensity01() * 100.0f) + "%";
  return "Not burning (heat " + WreckRounded(mechanics->EngineHeat01() * 100.0f) + "%)";
}

std::string WreckFrontStatus(const Ctx& c) { return "Front " + WreckZone(WreckDamage(c), VEXA_DamageZone::Front) + "/100"; }
// Stored damage can hold fewer than four zone values: the test then writes
// nothing and reports it.
void WreckFrontTest(const Ctx& c) {
  VEXA_Damage& damage = WreckDamage(c);
  if (damage.zoneHealth.size() < 4)
    throw std::runtime_error("VEXA_Damage holds " + std::to_string(damage.zoneHealth.size()) +
                             " zone health values, fewer than the four zones");
  // Slot 0 is the front zone. The clamp stops the value at empty: 10 left minus 25 gives -15,
  // stored as 0.
  damage.zoneHealth[0] = std::clamp(damage.zoneHealth[0] - kWreckFrontTestStep, 0.0f, 100.0f);
  // Called after the new value is stored, as no collision reported this change to the component.
  damage.MarkDamaged();
}

Solver& WreckSolver(const Ctx& c) { return Require(Vehicle(c).DeformationSolver(), "VEXA_DeformationSolver"); }
bool WreckHasSolver(const Ctx& c) { return Vehicle(c).DeformationSolver().get() != nullptr; }
// The enabled flag alone would miss a solver whose object, or a parent of it, is inactive, so both
// are checked. The softBodyDeformation flag is not consulted here.
bool WreckSolverRunning(const Ctx& c) {
  const Solver* solver = Vehicle(c).DeformationSolver().get();
  return solver != nullptr && solver->gameObject().activeInHierarchy() && solver->enabled();
}
// InjectPanelTestImpact only checks that the solver and damage component exist, so this predicate
// is what withholds the tests while the solver is off or mesh deformation is disabled.
bool WreckDentsOffered(const Ctx& c) {
  const VEXA_Damage* damage = Vehicle(c).Damage().get();
  return WreckSolverRunning(c) && damage != nullptr && damage->meshDeformation;
}

// The enum value is used directly as an index into the entry's option list, so the enum must keep
// the order Soft, Standard, Stiff, Custom from 0 to 3.
int WreckGetStiffness(const Ctx& c) { return static_cast<int>(WreckSolver(c).stiffnessPreset); }
void WreckSetStiffness(const Ctx& c, int preset) {
  // The clamp keeps the cast within the four presets: 7 becomes 3 and -1 becomes 0. Without a
  // solver the call does nothing.
  if (Solver* solver = Vehicle(c).DeformationSolver().get())
    solver->ApplyStiffnessPreset(static_cast<Solver::BodyStiffnessPreset>(std::clamp(preset, 0, 3)));
}
// Side state of the stiffness: what a preset copies into the solver, which a
// restore to Custom leaves as the preset wrote it.
void WreckSaveStiffness(const Ctx& c, VEXA_FeatureLabSideState& out) {
  // The five values are saved in the order in which WreckRestoreStiffness reads them back by
  // index; the two lists must change together.
  const Solver& s = WreckSolver(c);
  out.insert(out.end(), {s.anchorCompliance, s.stretchCompliance, s.bendCompliance, s.plasticYield, s.plasticRate});
}
// Writes the fields directly instead of applying a preset, so stiffnessPreset is left as it is.
void WreckRestoreStiffness(const Ctx& c, const VEXA_FeatureLabSideState& in) {
  if (in.size() < 5) return;
  Solver& s = WreckSolver(c);
  s.anchorCompliance = in[0];
  s.stretchCompliance = in[1];
  s.bendCompliance = in[2];
  s.plasticYield = in[3];
  s.plasticRate = in[4];
}

// The direction is baked into the template arguments, so each instance is a plain function taking
// only the context, which is what an entry's callback needs. <0, -1> becomes (0, 0, -1), the rear;
// y is always 0.
template <int X, int Z>
void WreckDent(const Ctx& c) {
  VEXA_FeatureLabCatalog::InjectPanelTestImpact(Vehicle(c), Vector3(static_cast<float>(X), 0.0f, static_cast<float>(Z)));
}
std::string WreckDentStatus(const Ctx& c) {
  const Solver& solver = WreckSolver(c);
  // Island counts are reported only once the solver says its islands exist.
  if (!solver.IslandsBuilt()) return "building";
  return std::to_string(solver.AwakeIslandCount()) + " moving";
}
std::string WreckSolverState(const Ctx& c) {
  const Solver& solver = WreckSolver(c);
  if (!solver.IslandsBuilt()) return "building...";
  // The first element of each island's stats is its point count, summed over all islands, settled
  // ones included. Two awake islands out of 14 with 900 points in total read "2/14 moving, 900
  // pts".
  long long points = 0;
  for (std::int32_t i = 0; i < solver.IslandCount(); ++i) points += std::get<0>(solver.GetIslandStats(i));
  return std::to_string(solver.AwakeIslandCount()) + "/" + std::to_string(solver.IslandCount()) + " moving, " +
         std::to_string(points) + " pts";
}

// A renderer's box in its own object's space: a mesh renderer's mesh box
// (none without a mesh), a skinned renderer's authored box, a sprite's quad.
platform::Bounds WreckLocalBox(const platform::Renderer& renderer) {
  // The kind is what justifies the static casts below, so a case must cast only to the class that
  // its kind stands for.
  switch (renderer.kind()) {
    case platform::RendererKind::Mesh: {
      const platform::MeshFilter* filter = renderer.GetComponent<platform::MeshFilter>();
      // Either the filter or its mesh may be missing; both cases end in a default box.
      const platform::Mesh* mesh = filter != nullptr ? filter->sharedMesh() : nullptr;
      return mesh != nullptr ? mesh->bounds() : platform::Bounds();
    }
    case platform::RendererKind::SkinnedMesh:
      // This box is measured from the root bone when there is one, which is why
      // GetVehicleSurfacePoint swaps the frame for skinned renderers.
      return static_cast<const platform::SkinnedMeshRenderer&>(renderer).localBounds;
    case platform::RendererKind::Sprite: {
      float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
      static_cast<const platform::SpriteRenderer&>(renderer).LocalRect(x0, y0, x1, y1);
      platform::Bounds box;
      // A sprite is flat, so both corners have z at 0.
      box.SetMinMax({x0, y0, 0.0f}, {x1, y1, 0.0f});
      return box;
    }
    default:
      return platform::Bounds();
  }
}

}  // namespace

// Merges the renderers' boxes into one box aligned to the vehicle's own axes, then returns the
// centre of the face that d points at, in world space. For a box from (-1, 0, -2) to (1, 1.5,
// 2.5), the centre is (0, 0.75, 0.25) and the half size (1, 0.75, 2.25), so d = (0, 0, 1) gives
// the local point (0, 0.75, 2.5). A zero d gives the box centre.
Vector3 VEXA_FeatureLabCatalog::GetVehicleSurfacePoint(VEXA_CarController& vehicle, Vector3 d) {
  const platform::Transform& root = vehicle.transform();
  std::vector<platform::Renderer*> renderers;
  vehicle.gameObject().GetComponentsInChildren(renderers, false);
  const platform::Matrix4x4 toVehicle = root.worldToLocalMatrix();
  // Marks whether lo and hi hold a real corner yet. Starting them from zero instead would force
  // the vehicle's origin into the box.
  bool any = false;
  Vector3 lo, hi;
  for (const platform::Renderer* renderer : renderers) {
    if (renderer == nullptr) continue;
    const platform::RendererKind kind = renderer->kind();
    // Trails and particles are effects, not bodywork, and WreckLocalBox has no case for them;
    // their default boxes would otherwise be merged in.
    if (kind == platform::RendererKind::Trail || kind == platform::RendererKind::Particle) continue;
    const platform::Transform* frame = &renderer->transform();
    // Skinned bounds are relative to the root bone; without one, the renderer's own transform
    // stays in use.
    if (kind == platform::RendererKind::SkinnedMesh)
      if (const platform::Transform* bone = static_cast<const platform::SkinnedMeshRenderer*>(renderer)->rootBone.get())
        frame = bone;
    // Read from right to left: box space to world, then world to vehicle. The order cannot be
    // swapped.
    const platform::Matrix4x4 m = toVehicle * frame->localToWorldMatrix();
    const platform::Bounds local = WreckLocalBox(*renderer);
    const Vector3 c = local.center();
    const Vector3 e = local.extents();
    for (int i = 0; i < 8; ++i) {
      // Bits 0, 1 and 2 of i pick the sign for x, y and z, so i = 5 takes +x, -y, +z. All eight
      // corners are needed, because a part rotated against the car can have its extreme at any of
      // them.
      const Vector3 corner(c.x + ((i & 1) ? e.x : -e.x), c.y + ((i & 2) ? e.y : -e.y), c.z + ((i & 4) ? e.z : -e.z));
      const Vector3 p = m.MultiplyPoint3x4(corner);
      // The first corner seeds both limits; later ones widen them.
      lo = any ? Vector3::Min(lo, p) : p;
      hi = any ? Vector3::Max(hi, p) : p;
      any = true;
    }
  }
  // With no usable renderer the vehicle's position is returned, in world space like the normal
  // result.
  if (!any) return root.position();
  const Vector3 centre = (lo + hi) * 0.5f;
  const Vector3 extent = (hi - lo) * 0.5f;
  Vector3 face = centre;
  // One axis is chosen, z before x before y, and only the sign of d counts, not its length. A
  // diagonal such as (1, 0, 1) therefore lands on the front face, not on a corner.
  if (d.z != 0.0f)
    face.z += d.z > 0.0f ? extent.z : -extent.z;
  else if (d.x != 0.0f)
    face.x += d.x > 0.0f ? extent.x : -extent.x;
  else if (d.y != 0.0f)
    face.y += d.y > 0.0f ? extent.y : -extent.y;
  return root.TransformPoint(face);
}

// Takes an outward direction in the vehicle's space, such as (0, 0, 1) for the front, and needs
// both the solver and the damage component; if either is absent it returns without any effect.
void VEXA_FeatureLabCatalog::InjectPanelTestImpact(VEXA_CarController& vehicle, Vector3 localDirection) {
  Solver* solver = vehicle.DeformationSolver().get();
  VEXA_Damage* damage = vehicle.Damage().get();
  if (solver == nullptr || damage == nullptr) return;
  // Only the rotation is applied, so position and scale do not alter the direction or its length.
  const Vector3 w = vehicle.transform().rotation() * localDirection;
  // Receives the local direction, not w, because the face is chosen along the vehicle's own axes.
  const Vector3 p = GetVehicleSurfacePoint(vehicle, localDirection);
  // The direction points out of the car, so it is negated to push the panel inwards: a front hit
  // drives towards the rear.
  solver->InjectImpact(p, -w, kWreckTestImpulse);
  damage->MarkDamaged();
}

// Callbacks are passed as plain function addresses and hold no state; each finds the vehicle again
// through the context when called. Predicates and callbacks must stay matched: an entry whose
// callback uses Require needs a predicate that checks for the same component.
void VEXA_FeatureLabCatalog::BuildDamage(VEXA_FeatureLabEntries& entries) {
  entries.push_back(T("damage-enabled", kWreckCategory, "Collision Damage",
                      "Master switch for crash damage. Off stops new dents, wheel and light damage; it does not smooth "
                      "out dents you already have \u2014 use Repair Vehicle for that.",
                      &WreckGetEnabled, &WreckSetEnabled, &WreckHasDamage, kWreckNoDamageReason, ""));
  // FieldGet and FieldSet are built from the accessor and the member, so this field needs no
  // functions of its own. The limits 0 and 10 match the ends that the description explains.
  entries.push_back(S("damage-deformation-multiplier", kWreckCategory, "Deformation Strength",
                      "How strongly crashes dent the bodywork. 1 = subtle dents, 10 = full-strength deformation, 0 = "
                      "no denting at all. Only affects new impacts.",
                      &FieldGet<&WreckDamage, &VEXA_Damage::deformationMultiplier>,
                      &FieldSet<&WreckDamage, &VEXA_Damage::deformationMultiplier>, "x", "F1", 0.0f, 10.0f,
                      &WreckHasDamage, kWreckNoDamageReason, ""));
  entries.push_back(A("damage-repair", kWreckCategory, "Repair Vehicle",
                      "Fixes everything in one click: body dents, broken lights, detached parts, and flat tires all "
                      "return to factory condition.",
                      "Repair Vehicle", &WreckRepair, &WreckRepairStatus, &WreckHasDamage,
                      "Repair routes through VEXA_Damage; vehicle has no damage component.", ""));
  entries.push_back(A("fuel-refill", kWreckCategory, "Refuel Tank",
                      "Fills the fuel tank back to 100% instantly. The engine burns fuel while running and shuts off "
                      "when the tank runs dry.",
                      "Refuel Tank", &WreckRefill, nullptr, &WreckHasTank, kWreckFuelReason, ""));
  entries.push_back(R("fuel-level", kWreckCategory, "Fuel Level",
                      "Fuel left in the tank, shown in liters and percent. It drains faster at high revs and full "
                      "throttle.",
                      &WreckFuelLevel, &WreckHasTank, kWreckFuelReason, ""));
  // Fixed text needs nothing from the vehicle, so there is no predicate and the reason is empty.
  entries.push_back(R("world-stations", kWreckCategory, "Demo World Stations",
                      "Where to find the drive-in stations in the demo world and what each one does.", &WreckStations,
                      nullptr, "", ""));
  entries.push_back(R("world-spike-strip", kWreckCategory, "Spike Strips & Flat Tires",
                      "What spike strips do to your tires and how to recover from a flat.", &WreckSpikeStrips, nullptr,
                      "", ""));
  entries.push_back(R("damage-zone-health", kWreckCategory, "Zone Health",
                      "Structural health of the four damage zones. Crashing the front lowers Front; mechanical "
                      "consequences (power loss, fire) need the Damage Mechanics component.",
                      &WreckZoneHealth, &WreckTracksZones, kWreckZoneReason, ""));
  // The setter can create an object, which setting the switch back to off would only disable. The
  // save and restore pair lets that object be removed and the flag put back.
  entries.push_back(WithSideState(
      T("damage-mechanics-enabled", kWreckCategory, "Damage Mechanics",
        "Mechanical consequences of damage: engine power loss + overheating, steering pull from bent wheels, slow tire "
        "leaks, and fire. Off = purely cosmetic damage.",
        &WreckGetMechanics, &WreckSetChild<VEXA_DamageMechanics>, &WreckHasDamage, "Vehicle has no VEXA_Damage component.",
        ""),
      &WreckSaveChild<VEXA_DamageMechanics>, &WreckRestoreChild<VEXA_DamageMechanics>));
  // Needs only the damage component, as WreckFireStatus has its own answer for missing mechanics.
  entries.push_back(R("damage-fire-status", kWreckCategory, "Fire Status",
                      "Whether the vehicle is burning. A fire kills the engine after a countdown unless you repair in "
                      "time.",
                      &WreckFireStatus, &WreckHasDamage, "Needs VEXA_Damage.", ""));
  entries.push_back(A("damage-front-zone-test", kWreckCategory, "Damage Front Zone (Test)",
                      "Knocks 25 points off the front zone's health so you can watch power loss, smoke stages, and "
                      "fire without crashing. Repair Vehicle restores it.",
                      "Damage Front \u221225", &WreckFrontTest, &WreckFrontStatus, &WreckTracksZones, kWreckZoneReason,
                      ""));
  // The state shown comes from WreckSolverRunning, so it reflects the solver itself, while the
  // setter also writes the softBodyDeformation flag.
  entries.push_back(WithSideState(
      T("damage-deformation-solver", kWreckCategory, "Soft-Body Deformation",
        "Panels flex, wobble and settle into a permanent dent instead of being pushed straight in. Off falls back to "
        "the classic per-vertex denting, which is cheaper.",
        &WreckSolverRunning, &WreckSetChild<Solver>, &WreckHasDamage,
        "Needs VEXA_Damage \u2014 the solver takes its mesh list, deformation radius and repair requests from it.", ""),
      &WreckSaveChild<Solver>, &WreckRestoreChild<Solver>));
  // The position of each option is the preset number passed to WreckSetStiffness, so a new option
  // also needs a wider clamp there.
  entries.push_back(WithSideState(
      E("damage-deformation-stiffness", kWreckCategory, "Body Stiffness",
        "How rigid the bodywork feels. Soft dents deeply and wobbles, Stiff resists and springs back hard. Custom "
        "leaves hand-tuned values alone.",
        {"Soft", "Standard", "Stiff", "Custom"}, &WreckGetStiffness, &WreckSetStiffness, &WreckHasSolver,
        kWreckSolverReason, ""),
      &WreckSaveStiffness, &WreckRestoreStiffness));
  // The first piece is made a std::string because two character pointers cannot be added; the
  // shared tail is then appended to it.
  entries.push_back(A("damage-deformation-impact-front", kWreckCategory, "Dent Front Panel (Test)",
                      std::string("Fires a medium test impact straight into the front bodywork so you can watch the "
                                  "panel flex and keep the dent.") +
                          kWreckDentDescriptionTail,
                      "Dent Front Panel", &WreckDent<0, 1>, &WreckDentStatus, &WreckDentsOffered, kWreckDentReason,
                      ""));
  entries.push_back(A("damage-deformation-impact-rear", kWreckCategory, "Dent Rear Panel (Test)",
                      std::string("Fires a medium test impact into the rear bodywork \u2014 the rear-end equivalent "
                                  "of the front panel test.") +
                          kWreckDentDescriptionTail,
                      "Dent Rear Panel", &WreckDent<0, -1>, &WreckDentStatus, &WreckDentsOffered, kWreckDentReason,
                      ""));
  // Left is negative x in the vehicle's space and right is positive x, as front is positive z.
  entries.push_back(A("damage-deformation-impact-left", kWreckCategory, "Dent Left Panel (Test)",
                      std::string("Fires a medium test impact into the left flank so you can watch a side panel flex "
                                  "and keep the dent.") +
                          kWreckDentDescriptionTail,
                      "Dent Left Panel", &WreckDent<-1, 0>, &WreckDentStatus, &WreckDentsOffered, kWreckDentReason,
                      ""));
  entries.push_back(A("damage-deformation-impact-right", kWreckCategory, "Dent Right Panel (Test)",
                      std::string("Fires a medium test impact into the right flank so you can watch a side panel flex "
                                  "and keep the dent.") +
                          kWreckDentDescriptionTail,
                      "Dent Right Panel", &WreckDent<1, 0>, &WreckDentStatus, &WreckDentsOffered, kWreckDentReason,
                      ""));
  // Needs only a running solver, so the readout stays available when mesh deformation is off and
  // the dent tests are withheld.
  entries.push_back(R("damage-deformation-state", kWreckCategory, "Soft-Body State",
                      "How many body panels are still moving, out of how many the solver built, and how many "
                      "simulated points they carry. 0 moving = everything has settled and the solver costs nothing.",
                      &WreckSolverState, &WreckSolverRunning, kWreckSolverReason, ""));
}

}  // namespace QuorvaneGames
