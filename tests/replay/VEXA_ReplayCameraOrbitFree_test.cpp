// The orbit and free replay cameras: orbit input and its limits, seeding
// the orbit from the view on screen, the pull-in in front of walls (never
// for the focused car's own colliders), the drift on real time while
// paused, free flight on keyboard, mouse and gamepad with its boost and its
// sphere around the focused car, a focused text field, seeding the free
// camera, and allocation-free ticks of both.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/ui/event_system.h"
#include "tests/replay/replay_camera_support.h"

namespace {

using namespace QuorvaneGames;
using platform::Quaternion;
using platform::Vector2;
using platform::Vector3;
using R = VEXA_ReplayStartResult;

class OrbitFreeTest : public replay_test::CameraDirectionTest {
 protected:
  // Returns void because the ASSERT macros need it. Recording comes first, since the replay opens
  // on what was captured, and the tests rely on the pause: the car stands still while the cameras
  // run on real time.
  void Start() {
    Record(150);
    ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
    ASSERT_TRUE(d->IsPaused()) << "the replay opens paused at the current moment";
  }
  // Puts the player camera (and so the view) at a world pose.
  void PlaceView(Vector3 position, Quaternion rotation) {
    // Detached first, so the pose is not carried along by a parent that moves afterwards.
    camera->transform().SetParent(nullptr, true);
    camera->transform().SetPositionAndRotation(position, rotation);
  }
  // Read from the camera that renders, not from the root transform that PlaceView sets, so a child
  // offset would show up as a difference.
  Vector3 ViewPosition() const { return camera->actualCamera->transform().position(); }
  platform::InputSystem& Input() { return platform::InputSystem::Current(); }
  // A static slab facing the ray, its near face `distance` along it.
  static platform::GameObject* Slab(Vector3 origin, Vector3 direction, float distance) {
    platform::GameObject* g = platform::GameObject::Create("Slab");
    // The box is 0.5 m deep along its local z and LookRotation turns that axis onto the ray, so
    // the centre lies half a depth past the near face: for a distance of 4 the centre is at 4.25
    // m.
    g->transform().SetPositionAndRotation(origin + direction * (distance + 0.25f), Quaternion::LookRotation(direction));
    g->AddComponent<platform::BoxCollider>()->SetSize({4.0f, 4.0f, 0.5f});
    // Makes the new pose visible to physics queries at once; the tests query it before another
    // physics step.
    platform::Physics::SyncTransforms();
    return g;
  }
};

// ---- Orbit ----

TEST_F(OrbitFreeTest, OrbitInputTurnsTiltsAndZoomsWithinItsLimits) {
  Start();
  struct Case {
    const char* name;
    Vector2 drag;
    float zoom;
    float pitchBefore, distanceBefore;
    float yaw, pitch, distance;
  };
  // A pixel is worth 0.3 degrees, so 40 px give a yaw of 12. Dragging down raises the pitch: 15 +
  // 30 = 45, while 15 + 300 stops at 60 and 15 - 30 stops at 5. Zoom adds metres within 3..15, so
  // 7 + 20 ends at 15 and 7 - 20 at 3. Input that is not finite leaves all three values as they
  // were.
  const Case cases[] = {
      {"40 px right", {40.0f, 0.0f}, 0.0f, 15.0f, 7.0f, 12.0f, 15.0f, 7.0f},
      {"100 px down", {0.0f, -100.0f}, 0.0f, 15.0f, 7.0f, 0.0f, 45.0f, 7.0f},
      {"100 px up", {0.0f, 100.0f}, 0.0f, 15.0f, 7.0f, 0.0f, 5.0f, 7.0f},
      {"far down", {0.0f, -1000.0f}, 0.0f, 15.0f, 7.0f, 0.0f, 60.0f, 7.0f},
      {"zoom +20 m", {0.0f, 0.0f}, 20.0f, 15.0f, 7.0f, 0.0f, 15.0f, 15.0f},
      {"zoom -20 m", {0.0f, 0.0f}, -20.0f, 15.0f, 7.0f, 0.0f, 15.0f, 3.0f},
      {"not finite", {NAN, INFINITY}, NAN, 15.0f, 7.0f, 0.0f, 15.0f, 7.0f},
  };
  for (const Case& c : cases) {
    CD& o = Cam();
    o.orbitYaw = 0.0f;
    o.orbitPitch = c.pitchBefore;
    o.orbitDistance = c.distanceBefore;
    // Called directly with no tick in between, so the drift while paused cannot add to the
    // expected yaw.
    d->OrbitInput(c.drag, c.zoom);
    EXPECT_FLOAT_EQ(o.orbitYaw, c.yaw) << c.name;
    EXPECT_FLOAT_EQ(o.orbitPitch, c.pitch) << c.name;
    EXPECT_FLOAT_EQ(o.orbitDistance, c.distance) << c.name;
  }
}

TEST_F(OrbitFreeTest, EnteringOrbitStartsFromTheViewOnScreen) {
  Start();
  const Vector3 look = LookPoint(*a);
  struct Case {
    Vector3 offset;
    float distance, pitch;
    bool stays;  // the view does not move at the cut
  };
  // The distance is the offset's length and the pitch its elevation: (0, 3, -4) gives 5 m and
  // asin(3/5) = 36.87 degrees. The level view from 1 m breaks both limits, so it is raised to 3 m
  // and 5 degrees and has to move. The last offset gives sqrt(61) = 7.8102 and checks a view from
  // the side.
  for (const Case& c : {Case{{0.0f, 3.0f, -4.0f}, 5.0f, 36.8699f, true}, Case{{0.0f, 0.0f, -1.0f}, 3.0f, 5.0f, false},
                        Case{{-6.0f, 4.0f, 3.0f}, 7.8102f, 30.8063f, true}}) {
    // Leaving orbit makes each pass enter it afresh. The pose is set after this and no tick
    // follows, so the chase camera cannot move the view before orbit reads it.
    d->SelectShot(Shot::Chase);
    PlaceView(look + c.offset, Quaternion::LookRotation(-c.offset));
    d->SelectShot(Shot::Orbit);
    ASSERT_EQ(Cam().ActiveShot(), Shot::Orbit);
    EXPECT_NEAR(Cam().orbitDistance, c.distance, 1e-3f);
    EXPECT_NEAR(Cam().orbitPitch, c.pitch, 1e-3f);
    EXPECT_EQ(camera->transform().parent(), d->ExistingCameraRig());
    if (c.stays) {
      EXPECT_LT((ViewPosition() - (look + c.offset)).magnitude(), 1e-3f) << "the camera stays where it was";
    }
  }
}

TEST_F(OrbitFreeTest, TheOrbitPullsInFrontOfWallsButNotOfTheFocusedCar) {
  Start();
  d->SelectShot(Shot::Orbit);
  CD& o = Cam();
  o.orbitYaw = 30.0f;
  o.orbitPitch = 20.0f;
  o.orbitDistance = 7.0f;
  const Vector3 origin = LookPoint(*a);
  // Euler takes pitch, then yaw, and turning the back vector by it gives the way from the look
  // point out to the camera.
  const Vector3 direction = Quaternion::Euler(20.0f, 30.0f, 0.0f) * Vector3::back();
  // A collider of the focused car itself, 2 m out along the orbit direction.
  platform::GameObject* part = platform::GameObject::Create("Spoiler", &a->transform());
  // Were the car's own collider counted, the 7 m orbit would be cut to less than 2 m and the first
  // case would fail.
  part->transform().SetPositionAndRotation(origin + direction * 2.0f, Quaternion::LookRotation(direction));
  part->AddComponent<platform::BoxCollider>()->SetSize({1.0f, 1.0f, 0.2f});
  platform::Physics::SyncTransforms();
  struct Case {
    float wall;  // 0: none
    float applied;
  };
  // The camera stops 0.3 m before the wall, so a wall at 4 m gives 3.7 m. At 0.6 m that would
  // leave 0.3 m, which is raised to the 0.5 m minimum and still lies in front of the wall.
  for (const Case& c : {Case{0.0f, 7.0f}, Case{4.0f, 3.7f}, Case{0.6f, 0.5f}}) {
    platform::GameObject* slab = c.wall > 0.0f ? Slab(origin, direction, c.wall) : nullptr;
    // A tick of zero length adds no drift, so the yaw stays at 30 and matches the direction above.
    // It also shows that the pull-in takes effect at once.
    o.Tick(0.0f);
    EXPECT_NEAR(o.DebugOrbitAppliedDistance(), c.applied, 1e-3f) << c.wall;
    EXPECT_LT((d->ExistingCameraRig()->position() - (origin + direction * c.applied)).magnitude(), 1e-3f);
    EXPECT_GT(Vector3::Dot(d->ExistingCameraRig()->forward(), -direction), 0.9999f) << "looking at the car";
    if (slab != nullptr) Remove(slab);
  }
  EXPECT_FLOAT_EQ(camera->targetFieldOfView, 50.0f);
  EXPECT_FLOAT_EQ(camera->actualCamera->fieldOfView(), 50.0f);
}

TEST_F(OrbitFreeTest, WhilePausedTheOrbitDriftsOnRealTime) {
  Start();
  d->SelectShot(Shot::Orbit);
  Cam().orbitYaw = 350.0f;
  // Ten ticks of 0.1 s make one second: 350 + 12 = 362, which wraps to 2.
  Tick(10, 0.1f);
  EXPECT_NEAR(Cam().orbitYaw, 2.0f, 1e-3f) << "12 degrees in a second, wrapped into 0..360";
  // Counted as 0.1 s, the long tick adds 1.2 degrees; its full half second would add 6 and end at
  // 8.
  Tick(1, 0.5f);
  EXPECT_NEAR(Cam().orbitYaw, 3.2f, 1e-3f) << "a tick uses at most 0.1 s";
}

// ---- Free camera ----

TEST_F(OrbitFreeTest, EnteringFreeKeepsTheViewAndLimitsTheFieldOfView) {
  Start();
  struct Case {
    float pitch, yaw, fov, freeFov;
  };
  // The field of view is held in 30..70, so 90 becomes 70, 20 becomes 30 and 55 passes unchanged.
  // The angles check the form they are stored in: pitch is signed (-30, not 330), while yaw runs
  // up to 360 (300, not -60).
  for (const Case& c : {Case{20.0f, 75.0f, 90.0f, 70.0f}, Case{-30.0f, 300.0f, 20.0f, 30.0f},
                        Case{10.0f, 180.0f, 55.0f, 55.0f}}) {
    d->SelectShot(Shot::Chase);
    const Vector3 at = a->transform().position() + Vector3(3.0f, 2.0f, -5.0f);
    const Quaternion view = Quaternion::Euler(c.pitch, c.yaw, 0.0f);
    PlaceView(at, view);
    camera->actualCamera->SetFieldOfView(c.fov);
    d->SelectShot(Shot::Free);
    ASSERT_EQ(Cam().ActiveShot(), Shot::Free);
    EXPECT_NEAR(Cam().freeYaw, c.yaw, 1e-2f);
    EXPECT_NEAR(Cam().freePitch, c.pitch, 1e-2f);
    EXPECT_FLOAT_EQ(Cam().freeFieldOfView, c.freeFov);
    EXPECT_FLOAT_EQ(camera->actualCamera->fieldOfView(), c.freeFov);
    EXPECT_LT((ViewPosition() - at).magnitude(), 1e-4f);
    const platform::Transform& shown = camera->actualCamera->transform();
    // The forward vector fixes yaw and pitch; the up vector is needed as well to catch a roll.
    EXPECT_GT(Vector3::Dot(shown.forward(), view * Vector3::forward()), 0.99999f) << "the same view";
    EXPECT_GT(Vector3::Dot(shown.up(), view * Vector3::up()), 0.99999f) << "the same view";
  }
}

TEST_F(OrbitFreeTest, FreeFlightMovesAlongTheViewAndBoostsWithShiftOrTheStickButton) {
  Start();
  platform::Keyboard& keys = Input().AddDevice<platform::Keyboard>();
  platform::Gamepad& pad = Input().AddDevice<platform::Gamepad>();
  struct Case {
    const char* name;
    platform::InputControl* boost;
    float metres;
  };
  // Five ticks of 0.1 s at 10 m/s cover 5 m, and any one of the boosts triples that to 15 m.
  const Case cases[] = {{"W", nullptr, 5.0f},
                        {"W and left Shift", &keys[platform::Key::LeftShift], 15.0f},
                        {"W and right Shift", &keys[platform::Key::RightShift], 15.0f},
                        {"W and the left-stick button", &pad.leftStickButton(), 15.0f}};
  for (const Case& c : cases) {
    d->SelectShot(Shot::Chase);
    // The downward pitch makes the direction check count: flight kept level would give a dot
    // product of about cos 10 = 0.985 and fail.
    const Quaternion view = Quaternion::Euler(10.0f, 20.0f, 0.0f);
    // About 6.3 m from the car, so even the 15 m flights end inside the 40 m sphere and are not
    // cut short.
    PlaceView(a->transform().position() + Vector3(0.0f, 2.0f, -6.0f), view);
    d->SelectShot(Shot::Free);
    // Read only after Free is selected, because entering the shot seeds the position from the
    // view.
    const Vector3 start = Cam().freePosition;
    Input().Press(keys[platform::Key::W]);
    if (c.boost != nullptr) Input().Press(*c.boost);
    Input().Update();
    Tick(5, 0.1f);
    const Vector3 moved = Cam().freePosition - start;
    EXPECT_NEAR(moved.magnitude(), c.metres, 1e-3f) << c.name;
    EXPECT_GT(Vector3::Dot(moved.normalized(), view * Vector3::forward()), 0.9999f) << c.name;
    EXPECT_LT((ViewPosition() - Cam().freePosition).magnitude(), 1e-4f);
    // Released and updated before the next pass, or a boost held over would speed up the next
    // case.
    Input().Release(keys[platform::Key::W]);
    if (c.boost != nullptr) Input().Release(*c.boost);
    Input().Update();
  }
}

TEST_F(OrbitFreeTest, TheFreeCameraStaysWithinFortyMetresOfTheFocusedCar) {
  Start();
  d->SelectShot(Shot::Free);
  // A yaw of 90 with a level pitch points along +x, the axis checked at the end.
  Cam().freeYaw = 90.0f;
  Cam().freePitch = 0.0f;
  Cam().FreeInput({0.0f, 0.0f, 3.0f}, {0.0f, 0.0f});  // normalised to full forward
  EXPECT_FLOAT_EQ(Cam().freeMoveInput.z, 1.0f);
  Tick(100, 0.1f);  // 100 m at 10 m/s
  const Vector3 away = Cam().freePosition - a->transform().position();
  EXPECT_NEAR(away.magnitude(), 40.0f, 1e-3f);
  // Not 1, because the flight starts from the view on screen, whose offset from the car leaves
  // some y and z in the result.
  EXPECT_GT(away.normalized().x, 0.9f) << "stopped on the sphere in the direction it flew";
}

TEST_F(OrbitFreeTest, AFocusedTextFieldMutesTheKeysButNotTheMouseAndGamepad) {
  Start();
  platform::GameObject* events = platform::GameObject::Create("EventSystem");
  platform::EventSystem* system = events->AddComponent<platform::EventSystem>();
  platform::GameObject* field = platform::GameObject::Create("Clip Name");
  field->AddComponent<platform::TextInputField>()->SetFocused(true);
  system->SetSelectedGameObject(field);
  // Without this the key checks below would say nothing about the muting.
  ASSERT_TRUE(VEXA_InputManager::IsTypingInInputField());

  d->SelectShot(Shot::Free);
  platform::Keyboard& keys = Input().AddDevice<platform::Keyboard>();
  platform::Mouse& mouse = Input().AddDevice<platform::Mouse>();
  platform::Gamepad& pad = Input().AddDevice<platform::Gamepad>();
  using platform::Key;
  const Vector3 start = Cam().freePosition;
  const float yaw = Cam().freeYaw;
  // One key at a time, since opposite keys such as W and S could cancel out and hide a movement.
  for (const Key k : {Key::W, Key::A, Key::S, Key::D, Key::E, Key::Q, Key::LeftShift, Key::RightShift}) {
    Input().Press(keys[k]);
    Input().Update();
    Tick(2, 0.1f);
    EXPECT_LT((Cam().freePosition - start).magnitude(), 1e-5f) << "key " << static_cast<int>(k) << " does nothing";
    Input().Release(keys[k]);
    Input().Update();
  }
  // Shift does not boost the panel's move input either.
  Input().Press(keys[Key::LeftShift]);
  // Left Shift stays held from here to the end, so the mouse and gamepad checks run under it too.
  Input().Update();
  Cam().FreeInput({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f});
  Tick(1, 0.1f);
  // One tick of 0.1 s covers 1 m; with the boost it would be 3 m.
  EXPECT_NEAR((Cam().freePosition - start).magnitude(), 1.0f, 1e-4f) << "10 m/s";
  // Move input stays in force until it is replaced, so it is zeroed here to keep it out of the
  // gamepad's flight below.
  Cam().FreeInput({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f});

  // The mouse turns the view with the right button held.
  Input().Press(mouse.rightButton());
  Input().QueueDelta(mouse.delta(), {100.0f, -50.0f});
  Input().Update();
  const float pitch = Cam().freePitch;
  Tick(1, 0.1f);
  EXPECT_NEAR(Cam().freeYaw, yaw + 10.0f, 1e-3f);
  // Mouse motion turns 0.1 degrees per pixel and moving down lowers the view: 100 px add 10 to the
  // yaw, 50 px down add 5 to the pitch. The clamp is there because the pitch came from the view on
  // screen and may lie near the limit.
  EXPECT_NEAR(Cam().freePitch, std::clamp(pitch + 5.0f, -89.0f, 89.0f), 1e-3f);
  Input().Release(mouse.rightButton());
  Input().Update();

  // The gamepad turns (right stick) and flies (left stick), unboosted.
  const float turned = Cam().freeYaw;
  Input().QueueValue(pad.rightStick(), Vector2(1.0f, 0.0f));
  Input().Update();
  Tick(5, 0.1f);
  EXPECT_NEAR(Cam().freeYaw, turned + 45.0f, 1e-2f) << "90 degrees per second";
  // The turn has to stop before the flight, or the path would curve away from the final view
  // direction it is compared with.
  Input().QueueValue(pad.rightStick(), Vector2(0.0f, 0.0f));
  Input().QueueValue(pad.leftStick(), Vector2(0.0f, 1.0f));
  Input().Update();
  const Vector3 before = Cam().freePosition;
  Tick(5, 0.1f);
  const Vector3 flown = Cam().freePosition - before;
  EXPECT_NEAR(flown.magnitude(), 5.0f, 1e-3f) << "10 m/s; Shift does not count";
  EXPECT_GT(Vector3::Dot(flown.normalized(), Quaternion::Euler(Cam().freePitch, Cam().freeYaw, 0.0f) *
                                                  Vector3::forward()),
            0.9999f);
}

// ---- Allocation ----

TEST_F(OrbitFreeTest, OrbitAndFreeTicksAllocateNothing) {
  Start();
  platform::Keyboard& keys = Input().AddDevice<platform::Keyboard>();
  Input().AddDevice<platform::Mouse>();
  Input().AddDevice<platform::Gamepad>();
  // W is held so that the free ticks really fly; the orbit ticks move through the paused drift.
  Input().Press(keys[platform::Key::W]);
  Input().Update();
  for (const Shot shot : {Shot::Orbit, Shot::Free}) {
    d->SelectShot(shot);
    // One tick before counting starts takes up what the change of shot may allocate once; the
    // scope then covers 50 steady ticks, one second in all.
    Tick(1, 0.02f);
    platform::AllocationScope scope;
    Tick(50, 0.02f);
    EXPECT_EQ(scope.bytes(), 0u) << CD::ShotName(shot);
  }
}

}  // namespace
