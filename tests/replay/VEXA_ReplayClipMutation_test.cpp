// Mutated clips against the live world: a saved clip of two cars (with their
// hinged hoods, leaning bodies and exhausts) and a loose box, changed in one
// channel of one frame at a time (NaN, infinite and huge values, degenerate
// rotations). Each one is refused with a reason naming the frame and the
// field, or it plays, and after the stop every body and every other object of
// the scene is finite and exactly as it was before the clip started.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "tests/replay/replay_test_support.h"

namespace {

using namespace QuorvaneGames;
using platform::Quaternion;
using platform::Vector3;
using R = VEXA_ReplayStartResult;

// One value of the live world: a body's pose and velocities, or the local
// pose of an object that carries no body.
struct Sample {
  std::string what;
  // The meaning of a and b depends on the sample: position and nothing for a body pose, linear and
  // angular velocity for body velocities, local position and local scale for an object without a
  // body. Slots a sample does not use keep their default value, which still goes through the
  // finite check.
  Vector3 a, b;
  Quaternion q;
};

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// Exact comparison with no tolerance: a NaN differs even from itself, while 0 and -0 count as
// equal. The quaternion version also tells q from -q, although both describe the same rotation.
bool Same(const Vector3& u, const Vector3& v) { return u.x == v.x && u.y == v.y && u.z == v.z; }
bool Same(const Quaternion& p, const Quaternion& q) { return p.x == q.x && p.y == q.y && p.z == q.z && p.w == q.w; }

// Walks the hierarchy depth first, parent before children, so two walks over an unchanged scene
// give samples in the same order. ExpectWorld relies on that order to pair samples by index.
void AddObjects(const platform::Transform& t, const std::string& path, std::vector<Sample>& out) {
  const std::string name = path + "/" + t.gameObject().name();
  // An object with a Rigidbody is read through the body and not through its transform, so what is
  // compared is the physics state itself, velocities included.
  if (const auto* body = t.gameObject().GetComponent<platform::Rigidbody>()) {
    out.push_back({name + " body pose", body->position(), {}, body->rotation()});
    out.push_back({name + " body velocities", body->velocity(), body->angularVelocity(), {}});
  } else {
    out.push_back({name, t.localPosition(), t.localScale(), t.localRotation()});
  }
  // The full name goes down as the path, so a failure prints the whole route from the root, such
  // as "/Car/..." for a part of the player's car.
  for (int i = 0; i < t.childCount(); ++i) AddObjects(*t.GetChild(i), name, out);
}

std::vector<Sample> LiveWorld() {
  std::vector<Sample> out;
  for (platform::GameObject* root : platform::SceneManager::GetActiveScene()->GetRootGameObjects())
    AddObjects(root->transform(), "", out);
  return out;
}

// Every sample finite and, with `before`, bit for bit the same.
void ExpectWorld(const std::vector<Sample>& now, const std::vector<Sample>* before, const std::string& label) {
  // Without this check a shorter earlier list would be indexed past its end below. The assertion
  // leaves only this function, so the calling test carries on with its next case.
  if (before != nullptr) {
    ASSERT_EQ(now.size(), before->size()) << label;
  }
  for (std::size_t i = 0; i < now.size(); ++i) {
    const Sample& s = now[i];
    EXPECT_TRUE(Finite(s.a) && Finite(s.b) && Finite(s.q)) << label << ": " << s.what;
    if (before != nullptr) {
      // The name is compared as well, so an object that was renamed, replaced or moved in the
      // hierarchy shows up even when its numbers happen to match.
      const Sample& then = (*before)[i];
      EXPECT_TRUE(then.what == s.what && Same(then.a, s.a) && Same(then.b, s.b) && Same(then.q, s.q))
          << label << ": " << s.what << " changed";
    }
  }
}

class ClipMutationTest : public replay_test::ReplayTest {
 public:
  // Has to lie inside the 80 recorded frames, and the playback in run must go on past it for the
  // mutated values to be applied.
  static constexpr std::int64_t kFrame = 10;  // the mutated frame

  // Two driving cars and a box recorded for 80 frames; the clip saved and
  // read back.
  void SetUp() override {
    vehicle_test::TestVehicleOptions options;
    options.audio = false;
    options.hood = true;
    options.bodyTilt = true;
    vehicle_test::RegisterTestVehicle("MutatedClipCar", options);
    Ground();
    VEXA_CarController* player = vehicle_test::SpawnTestVehicle("MutatedClipCar", {0.0f, 0.2f, 0.0f});
    player->gameObject().SetName("Car");
    VEXA_CarController* other = vehicle_test::SpawnTestVehicle("MutatedClipCar", {8.0f, 0.2f, 0.0f});
    other->gameObject().SetName("Other");
    Box({4.0f, 0.5f, 10.0f})->gameObject().SetName("Crate");
    Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(player);
    director = Director([](VEXA_ReplayDirector& d) { d.openAtCurrentMoment = false; });
    // Different speeds keep the two cars' recorded frames distinct.
    player->Rigid()->SetVelocity({0.0f, 0.0f, 6.0f});
    other->Rigid()->SetVelocity({0.0f, 0.0f, 3.0f});
    // A capture is refused below one second since the last cut; 80 steps of 0.02 s give about 1.6
    // s.
    Steps(80);
    std::string path, error;
    ASSERT_TRUE(director->SaveClip("mutations", path, error)) << error;
    ASSERT_TRUE(VEXA_ReplayClipIO::Load(path, saved, error)) << error;
    // The accessors below compute their indices from these counts, so a recording with other
    // contents stops the test here.
    ASSERT_EQ(saved->VehicleCount(), 2);
    ASSERT_EQ(saved->PropCount(), 1);
  }

  // Frames are stored frame by frame with the vehicles side by side inside each one, so vehicle 0
  // of frame 10 in a clip of two vehicles is entry 10 * 2 = 20.
  VEXA_ReplayVehicleFrame& Car(VEXA_ReplayClip& clip) {
    return clip.vehicleFrames[static_cast<std::size_t>(kFrame * clip.VehicleCount())];
  }
  // Each vehicle takes 8 wheel slots per frame however many wheels it has. With two vehicles,
  // wheel 3 of vehicle 0 in frame 10 is entry 10 * 2 * 8 + 3 = 163.
  VEXA_ReplayWheelFrame& Wheel(VEXA_ReplayClip& clip, int wheel) {
    return clip.wheelFrames[static_cast<std::size_t>(kFrame * clip.VehicleCount() * 8 + wheel)];
  }
  VEXA_ReplayPropFrame& Prop(VEXA_ReplayClip& clip) {
    return clip.propFrames[static_cast<std::size_t>(kFrame * clip.PropCount())];
  }

  VEXA_ReplayDirector* director = nullptr;
  // The unchanged clip. Tests copy it before editing, so that no mutation carries over into the
  // next case.
  std::unique_ptr<VEXA_ReplayClip> saved;
};

TEST_F(ClipMutationTest, EveryMutationIsRefusedOrLeavesTheLiveWorldAsItWas) {
  using Set = std::function<void(ClipMutationTest&, VEXA_ReplayClip&, float)>;
  // Turns a pointer to a float member into a setter. The pointer is captured by value because the
  // returned function outlives this call.
  const auto vehicle = [](float VEXA_ReplayVehicleFrame::*field) -> Set {
    return [field](ClipMutationTest& t, VEXA_ReplayClip& c, float v) { t.Car(c).*field = v; };
  };
  const auto wheel = [](int index, float VEXA_ReplayWheelFrame::*field) -> Set {
    return [index, field](ClipMutationTest& t, VEXA_ReplayClip& c, float v) { t.Wheel(c, index).*field = v; };
  };
  // Two names are needed because the checks word their refusals differently: a NaN angular
  // velocity is reported under "velocity", a huge one under "angularVelocity". The search is
  // case-sensitive, so neither name matches inside the other.
  struct Channel {
    const char* field;      // as the refusal of a non-finite value names it
    Set set;
    const char* hugeField;  // as the refusal of a huge value names it; null when the channel has no bound
  };
  // Channels with a null hugeField have to play even at 3e38. Applied values and engine figures
  // carry no upper limit, and a rotation with one huge component still has a direction.
  const Channel channels[] = {
      {"position", [](ClipMutationTest& t, VEXA_ReplayClip& c, float v) { t.Car(c).position.y = v; }, "position"},
      {"rotation", [](ClipMutationTest& t, VEXA_ReplayClip& c, float v) { t.Car(c).rotation.x = v; }, nullptr},
      {"velocity", [](ClipMutationTest& t, VEXA_ReplayClip& c, float v) { t.Car(c).velocity.z = v; }, "velocity"},
      {"velocity", [](ClipMutationTest& t, VEXA_ReplayClip& c, float v) { t.Car(c).angularVelocity.y = v; },
       "angularVelocity"},
      {"throttleP", vehicle(&VEXA_ReplayVehicleFrame::throttleP), "throttleP"},
      {"brakeP", vehicle(&VEXA_ReplayVehicleFrame::brakeP), "brakeP"},
      {"steerP", vehicle(&VEXA_ReplayVehicleFrame::steerP), "steerP"},
      {"handbrakeP", vehicle(&VEXA_ReplayVehicleFrame::handbrakeP), "handbrakeP"},
      {"clutchP", vehicle(&VEXA_ReplayVehicleFrame::clutchP), "clutchP"},
      {"nosP", vehicle(&VEXA_ReplayVehicleFrame::nosP), "nosP"},
      {"throttleV", vehicle(&VEXA_ReplayVehicleFrame::throttleV), nullptr},
      {"brakeV", vehicle(&VEXA_ReplayVehicleFrame::brakeV), nullptr},
      {"steerV", vehicle(&VEXA_ReplayVehicleFrame::steerV), nullptr},
      {"handbrakeV", vehicle(&VEXA_ReplayVehicleFrame::handbrakeV), nullptr},
      {"clutchV", vehicle(&VEXA_ReplayVehicleFrame::clutchV), nullptr},
      {"gearInputV", vehicle(&VEXA_ReplayVehicleFrame::gearInputV), nullptr},
      {"fuelV", vehicle(&VEXA_ReplayVehicleFrame::fuelV), nullptr},
      {"nosV", vehicle(&VEXA_ReplayVehicleFrame::nosV), nullptr},
      {"engineRPM", vehicle(&VEXA_ReplayVehicleFrame::engineRPM), nullptr},
      {"turboPsi", vehicle(&VEXA_ReplayVehicleFrame::turboPsi), nullptr},
      {"rpm", wheel(0, &VEXA_ReplayWheelFrame::rpm), nullptr},
      {"forwardSlip", wheel(1, &VEXA_ReplayWheelFrame::forwardSlip), nullptr},
      {"sidewaysSlip", wheel(2, &VEXA_ReplayWheelFrame::sidewaysSlip), nullptr},
      {"temperature", wheel(3, &VEXA_ReplayWheelFrame::temperature), nullptr},
      {"forwardSlip", wheel(7, &VEXA_ReplayWheelFrame::forwardSlip), nullptr},  // a slot past the car's four wheels
      {"pose", [](ClipMutationTest& t, VEXA_ReplayClip& c, float v) { t.Prop(c).position.x = v; }, "position"},
      {"pose", [](ClipMutationTest& t, VEXA_ReplayClip& c, float v) { t.Prop(c).rotation.y = v; }, nullptr},
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nonFinite[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf};
  // Both are finite floats, but their squares overflow float, so a length computed in float would
  // come out infinite.
  const float huge[] = {3e38f, -1e30f};

  int played = 0;
  // Runs one clip and compares the world around it. The field is the text a refusal must contain;
  // mustRefuse and mustPlay fix the expected outcome, and the world is checked in either case.
  const auto run = [&](const std::string& label, const VEXA_ReplayClip& clip, const char* field, bool mustRefuse,
                       bool mustPlay) {
    SCOPED_TRACE(label);
    // The step runs before the snapshot because a live step moves the driving cars. Between the
    // snapshot and the comparison the only steps are those taken while the clip plays.
    Steps(1);
    const std::vector<Sample> before = LiveWorld();
    const R started = director->PlayClip(clip);
    if (started != R::Started) {
      EXPECT_FALSE(mustPlay) << director->LastStartMessage();
      const std::string& why = director->LastStartMessage();
      EXPECT_NE(why.find("frame " + std::to_string(kFrame)), std::string::npos) << why;
      EXPECT_NE(why.find(field), std::string::npos) << why;
    } else {
      EXPECT_FALSE(mustRefuse) << "a value out of bounds was played";
      ++played;
      // 15 steps carry the playback past frame 10, so the mutated values are really applied before
      // the stop.
      Steps(static_cast<int>(kFrame) + 5);
      director->StopReplay();
    }
    // Compared before any further live step, since the cars would move on and no longer match the
    // snapshot.
    ExpectWorld(LiveWorld(), &before, label);
    // The live simulation is allowed to move now, so only finiteness is checked. A bad value left
    // behind in the physics state would spread during this step.
    Steps(1);
    ExpectWorld(LiveWorld(), nullptr, label + ", one step later");
  };

  for (const Channel& c : channels) {
    for (const float value : nonFinite) {
      VEXA_ReplayClip clip = *saved;
      c.set(*this, clip, value);
      run(std::string(c.field) + " = " + std::to_string(value), clip, c.field, true, false);
    }
    for (const float value : huge) {
      VEXA_ReplayClip clip = *saved;
      c.set(*this, clip, value);
      // When the channel has no bound the clip must play, and the field name only matters for the
      // message of a failed expectation.
      run(std::string(c.field) + " = " + std::to_string(value), clip, c.hugeField != nullptr ? c.hugeField : c.field,
          c.hugeField != nullptr, c.hugeField == nullptr);
    }
  }

  // Rotations without a direction are refused; long ones play normalised.
  struct Rotation {
    const char* label;
    Quaternion q;
    bool refused;
  };
  // Four components of 1e-4 give a squared length of 4e-8, below the minimum of 1e-6. Four of 1e19
  // give 4e38, above the largest float of about 3.4e38, yet the direction is well defined.
  const Rotation rotations[] = {
      {"zero", {0.0f, 0.0f, 0.0f, 0.0f}, true},
      {"squared length 4e-8", {1e-4f, 1e-4f, 1e-4f, 1e-4f}, true},
      {"squared length 4e38, beyond float", {1e19f, 1e19f, 1e19f, 1e19f}, false},
      {"one component 1e30", {1e30f, 0.0f, 0.0f, 1.0f}, false},
  };
  for (const Rotation& r : rotations) {
    VEXA_ReplayClip car = *saved;
    Car(car).rotation = r.q;
    // Vehicles and props are tried separately because each kind has its own frame records and its
    // own refusal text.
    run(std::string("car rotation ") + r.label, car, "rotation", r.refused, !r.refused);
    VEXA_ReplayClip prop = *saved;
    Prop(prop).rotation = r.q;
    run(std::string("prop rotation ") + r.label, prop, "rotation", r.refused, !r.refused);
  }
  // Guards against a run in which every clip was refused and the checks after playback never took
  // place.
  EXPECT_GT(played, 0);
}

TEST_F(ClipMutationTest, ALongRotationReachesTheBufferAtUnitLength) {
  VEXA_ReplayClip clip = *saved;
  // The length is 1e30 to float precision, so dividing by it gives x = 1 and w = 1e-30.
  Car(clip).rotation = {1e30f, 0.0f, 0.0f, 1.0f};
  // The length here is about 4.24e38 and does not fit a float, while the normalised components are
  // both the square root of 0.5, about 0.7071.
  Prop(clip).rotation = {0.0f, 3e38f, 0.0f, 3e38f};
  std::string error;
  ASSERT_TRUE(VEXA_ReplayClipIO::Validate(&clip, error)) << error;
  const std::unique_ptr<VEXA_ReplayBuffer> buffer = VEXA_ReplayClipIO::ToBuffer(clip);
  const Quaternion car = buffer->Vehicle(kFrame, 0).rotation;
  // x must be exactly 1, whereas the other components are allowed the usual few units of rounding.
  EXPECT_EQ(car.x, 1.0f);
  EXPECT_FLOAT_EQ(car.w, 1e-30f);
  const Quaternion prop = buffer->Prop(kFrame, 0).rotation;
  EXPECT_FLOAT_EQ(prop.y, std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(prop.w, std::sqrt(0.5f));
}

}  // namespace
