// The wheels page: suspension spring, damper, travel and rest position, tyre
// grip, visual camber, deflating and re-inflating, and the skid-mark switch.
// Each entry shows the first wheel's value and writes every wheel in array
// order, so after a write all wheels hold the same value.
#include <algorithm>
#include <string>
#include <vector>

#include "vexa/featurelab/VEXA_FeatureLabCatalog.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog_Internal.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

using featurelab_detail::Require;
using featurelab_detail::Vehicle;
using featurelab_detail::WithSideState;
using Ctx = VEXA_FeatureLabContext;
using WheelList = std::vector<platform::Ref<VEXA_WheelCollider>>;

constexpr VEXA_FeatureLabCategory kWheels = VEXA_FeatureLabCategory::Wheels;
const char* const kWheelsName = "VEXA_WheelCollider";

// The wheel array; throws when the vehicle has no wheel.
const WheelList& WheelsOf(const Ctx& c) {
  const WheelList& wheels = Vehicle(c).AllWheelColliders();
  if (wheels.empty()) throw std::runtime_error("VEXA_WheelCollider is missing on the player vehicle");
  return wheels;
}
// The one wheel whose values stand for the whole set when an entry is read. front() on an empty
// vector is undefined, so the list comes from WheelsOf, which throws first when there is no wheel;
// Require then looks at the reference itself.
VEXA_WheelCollider& WheelsFirst(const Ctx& c) { return Require(WheelsOf(c).front(), kWheelsName); }

// The quiet counterpart of WheelsOf: an empty list gives false here instead of an exception, which
// suits a test for whether an entry can be used. It looks at the count alone, not at the
// references.
bool WheelsAny(const Ctx& c) { return !Vehicle(c).AllWheelColliders().empty(); }
bool WheelsFirstPresent(const Ctx& c) {
  const WheelList& wheels = Vehicle(c).AllWheelColliders();
  // The order matters: front() may be called only once the list is known to hold something.
  return !wheels.empty() && wheels.front();
}

// Writes every wheel in order; a missing wheel stops the loop with an error
// after the wheels before it were written.
template <class Write>
void WheelsWriteAll(const Ctx& c, Write write) {
  // WheelsOf runs before the first write, so a vehicle without wheels raises an error instead of
  // passing as a successful write to nothing.
  for (const platform::Ref<VEXA_WheelCollider>& wheel : WheelsOf(c)) write(Require(wheel, kWheelsName));
}

// Reads the rate in force on the wheel, not BaseSuspensionSpring; the two can differ, which is why
// WheelsSave keeps both.
float WheelsGetSpring(const Ctx& c) { return WheelsFirst(c).SuspensionSpring(); }
// The base rate too, so a later behaviour preset scales the new rate.
void WheelsSetSpring(const Ctx& c, float spring) {
  // SetSuspensionForces takes both rates at once, so each wheel's own damper is read back and
  // passed along unchanged. With dampers of 3000 and 3500 and a new spring of 60000, the calls are
  // (60000, 3000) and (60000, 3500).
  WheelsWriteAll(c, [spring](VEXA_WheelCollider& w) {
    w.BaseSuspensionSpring = spring;
    w.SetSuspensionForces(spring, w.SuspensionDamper());
  });
}
float WheelsGetDamper(const Ctx& c) { return WheelsFirst(c).SuspensionDamper(); }
// Mirror of WheelsSetSpring: the base damper and the damper in force both take the new number,
// while each wheel keeps the spring rate it has now.
void WheelsSetDamper(const Ctx& c, float damper) {
  WheelsWriteAll(c, [damper](VEXA_WheelCollider& w) {
    w.BaseSuspensionDamper = damper;
    w.SetSuspensionForces(w.SuspensionSpring(), damper);
  });
}
float WheelsGetDistance(const Ctx& c) { return WheelsFirst(c).SuspensionDistance(); }
void WheelsSetDistance(const Ctx& c, float distance) {
  WheelsWriteAll(c, [distance](VEXA_WheelCollider& w) { w.SetSuspensionDistance(distance); });
}
float WheelsGetTarget(const Ctx& c) { return WheelsFirst(c).SuspensionTargetPosition(); }
// The rest position is a share of the travel: kept within 0..1.
void WheelsSetTarget(const Ctx& c, float target) {
  // Clamped once before the loop, so every wheel gets the same number: 1.3 is written as 1.0 and
  // -0.2 as 0.0.
  const float clamped = std::clamp(target, 0.0f, 1.0f);
  WheelsWriteAll(c, [clamped](VEXA_WheelCollider& w) { w.SetSuspensionTargetPosition(clamped); });
}
float WheelsGetGrip(const Ctx& c) { return WheelsFirst(c).grip; }
void WheelsSetGrip(const Ctx& c, float grip) {
  // Grip is a plain member, so the new value is stored directly, without a setter call as for the
  // suspension values.
  WheelsWriteAll(c, [grip](VEXA_WheelCollider& w) { w.grip = grip; });
}
float WheelsGetCamber(const Ctx& c) { return WheelsFirst(c).camber; }
void WheelsSetCamber(const Ctx& c, float camber) {
  WheelsWriteAll(c, [camber](VEXA_WheelCollider& w) { w.camber = camber; });
}
bool WheelsGetSkid(const Ctx& c) { return WheelsFirst(c).drawSkid; }
void WheelsSetSkid(const Ctx& c, bool on) {
  WheelsWriteAll(c, [on](VEXA_WheelCollider& w) { w.drawSkid = on; });
}
// The wheels guard themselves: detached or already flat wheels stay as they are.
void WheelsDeflate(const Ctx& c) {
  WheelsWriteAll(c, [](VEXA_WheelCollider& w) { w.Deflate(); });
}
void WheelsInflate(const Ctx& c) {
  WheelsWriteAll(c, [](VEXA_WheelCollider& w) { w.Inflate(); });
}
// "<flat>/<wheels> flat".
std::string WheelsFlatStatus(const Ctx& c) {
  // A vehicle without wheels throws here, so the text never reads "0/0 flat". With four wheels of
  // which one is deflated the result is "1/4 flat".
  const WheelList& wheels = WheelsOf(c);
  int flat = 0;
  for (const platform::Ref<VEXA_WheelCollider>& wheel : wheels)
    if (Require(wheel, kWheelsName).deflated) ++flat;
  return std::to_string(flat) + "/" + std::to_string(wheels.size()) + " flat";
}

// Side state of every wheels entry: each wheel's own values (the page
// writes the first wheel's to all), the spring's and damper's base rates too.
constexpr std::size_t kWheelsSavedPerWheel = 9;
// Appends nine floats per wheel in array order, without clearing what is already in the block.
// WheelsRestore reads from index 0, so the block has to be empty when saving starts.
void WheelsSave(const Ctx& c, VEXA_FeatureLabSideState& out) {
  for (const platform::Ref<VEXA_WheelCollider>& wheel : WheelsOf(c)) {
    const VEXA_WheelCollider& w = Require(wheel, kWheelsName);
    // The order of these values is the storage format: WheelsRestore picks them up by index 0 to
    // 8. A value added, dropped or moved here needs the same change there and in
    // kWheelsSavedPerWheel. The skid flag is stored as 1 or 0 because the block holds floats only.
    out.insert(out.end(), {w.SuspensionSpring(), w.SuspensionDamper(), w.BaseSuspensionSpring,
                           w.BaseSuspensionDamper, w.SuspensionDistance(), w.SuspensionTargetPosition(), w.grip,
                           w.camber, w.drawSkid ? 1.0f : 0.0f});
  }
}
// Gives each wheel back its own numbers, which undoes the levelling done by the setters. Wheels
// are matched by position alone, so the array must have the same order as when it was saved.
void WheelsRestore(const Ctx& c, const VEXA_FeatureLabSideState& in) {
  const WheelList& wheels = WheelsOf(c);
  // The size test admits a wheel only when all nine of its values are there. With 36 saved floats,
  // the wheel at index 3 passes (4 * 9 = 36) and a fifth wheel would need 45, so the loop ends and
  // that wheel is left as it is. An empty block changes nothing.
  for (std::size_t i = 0; i < wheels.size() && (i + 1) * kWheelsSavedPerWheel <= in.size(); ++i) {
    VEXA_WheelCollider& w = Require(wheels[i], kWheelsName);
    // Start of this wheel's group: the wheel at index 2 begins at float 18.
    const float* saved = in.data() + i * kWheelsSavedPerWheel;
    w.SetSuspensionForces(saved[0], saved[1]);
    // The base rates are restored from their own slots rather than through WheelsSetSpring and
    // WheelsSetDamper, which would set base and current rate to one number and lose any difference
    // between them.
    w.BaseSuspensionSpring = saved[2];
    w.BaseSuspensionDamper = saved[3];
    w.SetSuspensionDistance(saved[4]);
    w.SetSuspensionTargetPosition(saved[5]);
    w.grip = saved[6];
    w.camber = saved[7];
    // Turns the stored 1 or 0 back into a flag; the halfway threshold avoids an exact float
    // comparison.
    w.drawSkid = saved[8] > 0.5f;
  }
}

// Shared by the damper, travel and rest position entries; the spring entry carries a longer text
// of its own.
const char* const kWheelsReasonColliders =
    "Needs at least one VEXA_WheelCollider with a Bullet platform::WheelCollider present.";

}  // namespace

// Appends the page's entries after whatever the list already holds, in the order written here. The
// four suspension entries are gated by WheelsFirstPresent, the others by WheelsAny.
void VEXA_FeatureLabCatalog::BuildWheels(VEXA_FeatureLabEntries& entries) {
  // The save and restore pair is the same for every value entry on this page and covers all nine
  // values, so running it for the spring also puts back grip, camber and the rest.
  entries.push_back(WithSideState(S("wheels-suspension-spring", kWheels, "Suspension Spring",
                      "Stiffness of the suspension springs on all wheels. Higher = firmer, sportier ride that resists "
                      "body roll; lower = softer with more body movement.",
                      &WheelsGetSpring, &WheelsSetSpring, "N/m", "0", 10000.0f, 150000.0f, &WheelsFirstPresent,
                      "Needs at least one VEXA_WheelCollider with a Bullet platform::WheelCollider present (both lazy "
                      "accessors; AllWheelColliders can be an empty array on a malformed vehicle).",
                      ""), &WheelsSave, &WheelsRestore));
  entries.push_back(WithSideState(S("wheels-suspension-damper", kWheels, "Suspension Damper",
                      "How quickly suspension bounce settles. Higher = tight, controlled rebound after bumps; lower = "
                      "floaty, boat-like body motion.",
                      &WheelsGetDamper, &WheelsSetDamper, "N\u00b7s/m", "0", 500.0f, 10000.0f, &WheelsFirstPresent,
                      kWheelsReasonColliders, ""), &WheelsSave, &WheelsRestore));
  entries.push_back(WithSideState(S("wheels-suspension-distance", kWheels, "Suspension Travel",
                      "How far each wheel's suspension can travel, in meters. Longer soaks up big bumps like an "
                      "off-roader; shorter feels low and stiff like a race car.",
                      &WheelsGetDistance, &WheelsSetDistance, "m", "0.00", 0.05f, 0.5f, &WheelsFirstPresent,
                      kWheelsReasonColliders, ""), &WheelsSave, &WheelsRestore));
  // The 0 to 1 range matches the clamp in WheelsSetTarget; change the two together.
  entries.push_back(WithSideState(S("wheels-suspension-target-pos", kWheels, "Ride Height (Rest Position)",
                      "Where the suspension rests within its travel. Higher raises the car up on its springs; lower "
                      "lets it sit slammed and compressed.",
                      &WheelsGetTarget, &WheelsSetTarget, "", "0.00", 0.0f, 1.0f, &WheelsFirstPresent,
                      kWheelsReasonColliders, ""), &WheelsSave, &WheelsRestore));
  entries.push_back(WithSideState(S("wheels-grip", kWheels, "Tire Grip",
                      "Tire grip multiplier for all wheels. 1 = normal, below 1 slides like ice, up to 2 = glued to "
                      "the road.",
                      &WheelsGetGrip, &WheelsSetGrip, "x", "0.00", 0.0f, 2.0f, &WheelsAny,
                      "Needs at least one VEXA_WheelCollider (grip is an VEXA field, no Bullet platform::WheelCollider "
                      "access needed in the lambda).",
                      ""), &WheelsSave, &WheelsRestore));
  entries.push_back(WithSideState(S("wheels-camber", kWheels, "Camber (Visual)",
                      "Tilts the wheel models inward or outward, in degrees, for stance/styling. Purely visual \u2014 "
                      "it does not change grip or handling in this controller.",
                      &WheelsGetCamber, &WheelsSetCamber, "\u00b0", "0.0", -10.0f, 10.0f, &WheelsAny,
                      "Needs at least one VEXA_WheelCollider.", ""), &WheelsSave, &WheelsRestore));
  // Added without the save and restore pair: the nine saved values do not include the deflated
  // flag, and WheelsRestore never writes it. The way back is the inflate entry below.
  entries.push_back(A("wheels-deflate", kWheels, "Deflate Tires",
                      "Pops all tires: wheels shrink and lose grip, making the car wobble and slide. Use Inflate Tires "
                      "to undo.",
                      "Deflate Tires", &WheelsDeflate, &WheelsFlatStatus, &WheelsAny,
                      "Needs at least one VEXA_WheelCollider. Deflate() itself no-ops safely on detached wheels "
                      "(early-returns when platform::WheelCollider.enabled == false) and on already-deflated wheels "
                      "\u2014 the loop needs no extra guards.",
                      ""));
  // Uses the same status function as the deflate entry, so both show the same count of flat
  // wheels.
  entries.push_back(A("wheels-inflate", kWheels, "Inflate Tires",
                      "Re-inflates any flat tires, restoring normal wheel size and grip.", "Inflate Tires",
                      &WheelsInflate, &WheelsFlatStatus, &WheelsAny,
                      "Needs at least one VEXA_WheelCollider. Inflate() no-ops on detached (disabled) wheels and on "
                      "wheels that are not deflated.",
                      ""));
  entries.push_back(WithSideState(T("wheels-draw-skid", kWheels, "Skidmarks",
                      "Leave black rubber skidmarks on the road when tires slip. Turn off for a clean track.",
                      &WheelsGetSkid, &WheelsSetSkid, &WheelsAny,
                      "Needs at least one VEXA_WheelCollider. This is the ONLY skidmark switch \u2014 "
                      "VEXA_SkidmarksManager has no global on/off API (only CleanSkidmarks()).",
                      ""), &WheelsSave, &WheelsRestore));
}

}  // namespace QuorvaneGames
