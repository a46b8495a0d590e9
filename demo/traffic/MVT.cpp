/*
 * Builds and edits traffic lanes, and sets up sounds and wheel colliders for vehicles. A lane is
 * held in two forms that must agree: the order of the waypoint objects under the lane's transform,
 * and the next and previous links between them. The editing methods change one or both and then
 * call UpdateLane, after which lane.waypoints is read again. Linking by list therefore needs a
 * refresh first, as in CreateNewLaneWithWaypoints. The remaining methods are small geometry and
 * lookup helpers and calls passed on to the scene manager.
 */
#include "vexa/demo/traffic/MVT.h"

#include <algorithm>
#include <cmath>

#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_GetBounds.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/demo/traffic/MVT_SceneManager.h"
#include "vexa/demo/traffic/MVT_TrafficSpawner.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

using platform::Vector3;

// A new waypoint as the last child of the lane's object: named after the
// lane's child count, raised by half its radius, knowing its lane.
MVT_Waypoint& MvtMakeWaypoint(MVT_Lane& lane, const Vector3& position, float radius, float speed) {
  platform::Transform& laneTransform = lane.transform();
  // The count is taken before the new object is parented, so the first waypoint of an empty lane
  // is Waypoint0.
  platform::GameObject* object =
      platform::GameObject::Create("Waypoint" + std::to_string(laneTransform.childCount()));
  auto* waypoint = object->AddComponent<MVT_Waypoint>();
  platform::Transform& t = object->transform();
  t.SetParent(&laneTransform, true);
  t.SetAsLastSibling();
  t.SetLocalRotation(platform::Quaternion::identity());
  t.SetLocalScale(Vector3::one());
  // The position is set in world space after parenting, so the lane's own pose does not shift it;
  // a radius of 4 raises the waypoint by 2. Next and previous links are left to the caller.
  t.SetPosition(position + Vector3(0.0f, radius * 0.5f, 0.0f));
  waypoint->connectedLane = platform::Ref<MVT_Lane>(&lane);
  waypoint->radius = radius;
  waypoint->targetSpeed = speed;
  return *waypoint;
}

// An index past the end and an empty reference both give nullptr, so callers need a single check.
MVT_Waypoint* MvtWaypointAt(const MVT_Lane& lane, std::size_t i) {
  return i < lane.waypoints.size() ? lane.waypoints[i].get() : nullptr;
}

// Every present waypoint of the lane gets the mean of their local `axis` coordinate.
void MvtAlign(MVT_Lane& lane, int axis, const char* axisName) {
  float sum = 0.0f;
  int count = 0;
  for (const platform::Ref<MVT_Waypoint>& ref : lane.waypoints)
    if (const MVT_Waypoint* w = ref.get()) {
      sum += w->transform().localPosition()[axis];
      ++count;
    }
  // The mean is finished before any waypoint moves: local values 1, 2 and 6 all become 3. The
  // lower bound of 1 keeps a lane without waypoints from dividing by zero.
  const float mean = sum / static_cast<float>(std::max(1, count));
  for (const platform::Ref<MVT_Waypoint>& ref : lane.waypoints)
    if (MVT_Waypoint* w = ref.get()) {
      Vector3 p = w->transform().localPosition();
      p[axis] = mean;
      w->transform().SetLocalPosition(p);
    }
  lane.UpdateLane();
  platform::Debug::Log(std::string("Aligned all waypoints ") + axisName + " positions of the lane " + lane.name() + ".");
}

}  // namespace

platform::GameObject* MVT::CreateSceneManager() { return &MVT_SceneManager::Instance()->gameObject(); }

platform::Transform* MVT::LaneContainer() {
  if (platform::GameObject* found = platform::GameObject::Find("MVT_Lanes")) {
    platform::Transform& t = found->transform();
    // An existing container is put back to the origin with no rotation and unit scale on every
    // call, and lanes under it move along with it.
    t.SetPositionAndRotation(Vector3(), platform::Quaternion::identity());
    t.SetLocalScale(Vector3::one());
    return &t;
  }
  return &platform::GameObject::Create("MVT_Lanes")->transform();
}

MVT_Lane* MVT::CreateNewLane() {
  platform::Transform* container = LaneContainer();
  // As with waypoints, the number is the child count before parenting, so the first lane is
  // Lane_0.
  platform::GameObject* object = platform::GameObject::Create("Lane_" + std::to_string(container->childCount()));
  object->transform().SetParent(container, true);
  object->transform().SetAsLastSibling();
  return object->AddComponent<MVT_Lane>();
}

MVT_Lane* MVT::CreateNewLaneWithWaypoints(const std::vector<Vector3>& waypointPositions, float radius, float speed) {
  MVT_Lane* lane = CreateNewLane();
  for (const Vector3& p : waypointPositions) MvtMakeWaypoint(*lane, p, radius, speed);
  // ReOrderWaypoints links what lane.waypoints holds, and making a waypoint does not write that
  // list here, so the lane is refreshed before linking.
  lane->UpdateLane();
  ReOrderWaypoints(*lane);
  lane->UpdateLane();
  return lane;
}

// Links each waypoint to its neighbours in list order. The first one's previous link and the last
// one's next link are not touched, so a closed circuit stays closed and an open lane stays open.
// With a single waypoint no link changes.
void MVT::ReOrderWaypoints(MVT_Lane& lane) {
  const std::size_t count = lane.waypoints.size();
  for (std::size_t i = 0; i < count; ++i) {
    MVT_Waypoint* w = lane.waypoints[i].get();
    // An empty entry is skipped, but its neighbours still receive the empty reference as their
    // link.
    if (w == nullptr) continue;
    if (i + 1 < count) w->nextWaypoint = lane.waypoints[i + 1];
    if (i > 0) w->previousWaypoint = lane.waypoints[i - 1];
  }
  lane.UpdateLane();
}

void MVT::CreateNewWaypoint(MVT_Lane& lane, const Vector3& position, float createWithRadius, float createWithSpeed) {
  // The new waypoint goes to the end of the children and gets no links here; ReOrderWaypoints can
  // add them from the refreshed list.
  MvtMakeWaypoint(lane, position, createWithRadius, createWithSpeed);
  lane.UpdateLane();
}

void MVT::CreatePreviousWaypoint(MVT_Lane& lane, const Vector3& position, float createWithRadius,
                                 float createWithSpeed) {
  MVT_Waypoint* first = MvtWaypointAt(lane, 0);
  if (first == nullptr) return;  // the lane must hold a waypoint
  MVT_Waypoint& added = MvtMakeWaypoint(lane, position, createWithRadius, createWithSpeed);
  // On a closed circuit the first waypoint already has a predecessor. The new one is spliced
  // between the two, so last to first becomes last to added to first and the ring stays whole.
  if (MVT_Waypoint* closing = first->previousWaypoint.get()) {
    added.previousWaypoint = platform::Ref<MVT_Waypoint>(closing);
    closing->nextWaypoint = platform::Ref<MVT_Waypoint>(&added);
  }
  added.nextWaypoint = platform::Ref<MVT_Waypoint>(first);
  first->previousWaypoint = platform::Ref<MVT_Waypoint>(&added);
  // Takes over the first waypoint's place among the children, so the child order matches the new
  // links.
  added.transform().SetSiblingIndex(first->transform().GetSiblingIndex());
  lane.UpdateLane();
}

void MVT::CreateNextWaypoint(MVT_Lane& lane, const Vector3& position, float createWithRadius, float createWithSpeed) {
  MVT_Waypoint* last = lane.waypoints.empty() ? nullptr : lane.waypoints.back().get();
  if (last == nullptr) return;  // the lane must hold a waypoint
  MVT_Waypoint& added = MvtMakeWaypoint(lane, position, createWithRadius, createWithSpeed);
  added.previousWaypoint = platform::Ref<MVT_Waypoint>(last);
  // The old successor must be read before last's next link is overwritten below, or a closed
  // circuit would lose its way back to the start.
  if (MVT_Waypoint* after = last->nextWaypoint.get()) {
    after->previousWaypoint = platform::Ref<MVT_Waypoint>(&added);
    added.nextWaypoint = platform::Ref<MVT_Waypoint>(after);
  }
  last->nextWaypoint = platform::Ref<MVT_Waypoint>(&added);
  added.transform().SetAsLastSibling();
  lane.UpdateLane();
}

// Splits the stretch at its midpoint and calls itself on both halves until a piece is at most
// twice minimumDistance long. With 100 m and a minimum of 20 the pieces go 100, 50, 25 and stop,
// as 25 is not above 40, leaving three new waypoints. No split makes a piece shorter than the
// minimum.
void MVT::AddWaypointsBetween(MVT_Waypoint& wp1, MVT_Waypoint& wp2, float minimumDistance) {
  const Vector3 p1 = wp1.transform().position();
  const Vector3 p2 = wp2.transform().position();
  // Height is left out of the test, so a steep stretch is judged by its length on the ground
  // plane, though the midpoint takes the mean height.
  const float horizontal = std::hypot(p2.x - p1.x, p2.z - p1.z);
  if (horizontal <= 2.0f * minimumDistance) return;
  platform::GameObject* object = platform::GameObject::Create();
  auto* middle = object->AddComponent<MVT_Waypoint>();
  object->transform().SetPosition((p1 + p2) * 0.5f);
  object->transform().SetParent(wp1.transform().parent(), true);
  // Directly behind wp1, so the child order follows the chain; the recursive calls rely on the
  // same rule for their own midpoints.
  object->transform().SetSiblingIndex(wp1.transform().GetSiblingIndex() + 1);
  wp1.nextWaypoint = platform::Ref<MVT_Waypoint>(middle);
  middle->nextWaypoint = platform::Ref<MVT_Waypoint>(&wp2);
  wp2.previousWaypoint = platform::Ref<MVT_Waypoint>(middle);
  middle->previousWaypoint = platform::Ref<MVT_Waypoint>(&wp1);
  // The new waypoint knows its lane before it is split again (the lane
  // refresh would set the same).
  middle->connectedLane = wp1.connectedLane;
  // The first call changes links between wp1 and middle, the second those between middle and wp2,
  // so neither undoes the other.
  AddWaypointsBetween(wp1, *middle, minimumDistance);
  AddWaypointsBetween(*middle, wp2, minimumDistance);
  // Without a lane the links written above are the whole result. With one, every level that added
  // a waypoint refreshes and relinks it.
  if (MVT_Lane* lane = wp1.connectedLane.get()) {
    lane->UpdateLane();
    ReOrderWaypoints(*lane);
    lane->UpdateLane();
  }
}

MVT_Waypoint* MVT::FindFirstWaypointOfLane(const MVT_Lane& lane) {
  for (const platform::Ref<MVT_Waypoint>& ref : lane.waypoints)
    if (MVT_Waypoint* w = ref.get()) return w;
  return nullptr;
}

MVT_Waypoint* MVT::FindLastWaypointOfLane(const MVT_Lane& lane) {
  // The loop runs from the last index down to 1 and never looks at index 0. A lane with one entry
  // therefore has a first but no last waypoint, and CloseCircuit and BreakCircuit leave its links
  // alone.
  for (std::size_t i = lane.waypoints.size(); i-- > 1;)
    if (MVT_Waypoint* w = lane.waypoints[i].get()) return w;
  return nullptr;
}

void MVT::CloseCircuit(MVT_Lane& lane) {
  MVT_Waypoint* first = FindFirstWaypointOfLane(lane);
  MVT_Waypoint* last = FindLastWaypointOfLane(lane);
  if (first == nullptr || last == nullptr) return;
  // Just the two outer links are written; the inner chain must already be in place.
  first->previousWaypoint = platform::Ref<MVT_Waypoint>(last);
  last->nextWaypoint = platform::Ref<MVT_Waypoint>(first);
  lane.UpdateLane();
  platform::Debug::Log("Closed circuit of lane  " + lane.name() + ".");
}

void MVT::BreakCircuit(MVT_Lane& lane) {
  MVT_Waypoint* first = FindFirstWaypointOfLane(lane);
  MVT_Waypoint* last = FindLastWaypointOfLane(lane);
  // Clears the same two links CloseCircuit sets. The log line below is written even when there was
  // nothing to clear.
  if (first != nullptr && last != nullptr) {
    first->previousWaypoint = platform::Ref<MVT_Waypoint>();
    last->nextWaypoint = platform::Ref<MVT_Waypoint>();
    lane.UpdateLane();
  }
  platform::Debug::Log("Breaked circuit of lane  " + lane.name() + ".");
}

void MVT::ReverseCircuit(MVT_Lane& lane) {
  for (const platform::Ref<MVT_Waypoint>& ref : lane.waypoints)
    if (MVT_Waypoint* w = ref.get()) {
      // Moving each waypoint to the front in list order reverses the children: A, B, C becomes A,
      // then B A, then C B A. All links are cleared as well, so no old direction survives at the
      // ends.
      w->transform().SetAsFirstSibling();
      w->previousWaypoint = platform::Ref<MVT_Waypoint>();
      w->nextWaypoint = platform::Ref<MVT_Waypoint>();
    }
  platform::Transform& t = lane.transform();
  const int count = t.childCount();
  // Relinking goes by the children and not by lane.waypoints, because that list was read in the
  // old order and is refreshed only at the end. The outer ends get no link here, so a ring needs
  // CloseCircuit again.
  const auto at = [&t](int i) { return t.GetChild(i)->gameObject().GetComponent<MVT_Waypoint>(); };
  for (int i = 0; i < count; ++i) {
    MVT_Waypoint* w = at(i);
    if (w == nullptr) continue;  // every child must carry a waypoint
    if (i + 1 < count) w->nextWaypoint = platform::Ref<MVT_Waypoint>(at(i + 1));
    if (i > 0) w->previousWaypoint = platform::Ref<MVT_Waypoint>(at(i - 1));
  }
  lane.UpdateLane();
  platform::Debug::Log("Reversed lane  " + lane.name() + ".");
}

// The three alignments work on coordinates local to the waypoints' parent, so a turned lane is
// aligned along its own axes and not the world's.
void MVT::AlignX(MVT_Lane& lane) { MvtAlign(lane, 0, "X"); }
void MVT::AlignY(MVT_Lane& lane) { MvtAlign(lane, 1, "Y"); }
void MVT::AlignZ(MVT_Lane& lane) { MvtAlign(lane, 2, "Z"); }

void MVT::InsertWaypoint(MVT_Lane& lane, MVT_Waypoint& waypoint, int index) {
  // The waypoint goes one place behind the given index: index 2 asks for child position 3. Next
  // and previous links are not written here.
  waypoint.transform().SetSiblingIndex(index + 1);
  lane.UpdateLane();
  platform::Debug::Log("Inserted a new waypoint on lane " + lane.name() + ".");
}

Vector3 MVT::NearestPointOnLine(const Vector3& linePnt, const Vector3& lineDir, const Vector3& pnt) {
  const float length = lineDir.magnitude();
  // The direction may have any length, and one close to zero makes the result linePnt itself. The
  // line has no ends: from the origin along (0, 0, 4), the point (3, 0, 5) gives (0, 0, 5), beyond
  // the direction's tip.
  const Vector3 d = length > 1e-5f ? lineDir / length : Vector3();
  return linePnt + d * Vector3::Dot(pnt - linePnt, d);
}

Vector3 MVT::ClampVector(const Vector3& target, const Vector3& vector1, const Vector3& vector2) {
  Vector3 out;
  // The two corners may come in any order, as std::clamp needs its lower bound first: a target of
  // 12 between 10 and 4 gives 10.
  for (int axis = 0; axis < 3; ++axis)
    out[axis] = std::clamp(target[axis], std::min(vector1[axis], vector2[axis]), std::max(vector1[axis], vector2[axis]));
  return out;
}

bool MVT::EqualVehicleType(MVT_VehicleTypes::VehicleType vehicleType, const MVT_Lane& lane) {
  using Type = MVT_VehicleTypes::VehicleType;
  switch (vehicleType) {
    case Type::Light: return lane.supportedLight;
    case Type::Medium: return lane.supportedMedium;
    case Type::Heavy: return lane.supportedHeavy;
    case Type::Sedan: return lane.supportedSedan;
    case Type::Taxi: return lane.supportedTaxi;
    case Type::Bus: return lane.supportedBus;
    case Type::Exotic: return lane.supportedExotic;
    case Type::Van: return lane.supportedVan;
    case Type::Police: return lane.supportedPolice;
  }
  // A type without a case above is refused by every lane, so a new vehicle type needs its own
  // case.
  return false;
}

platform::AudioSource* MVT::NewAudioSource(platform::GameObject& go, const Vector3& localPosition,
                                           const std::string& audioName, float minDistance, float maxDistance,
                                           float volume, platform::AudioClip* audioClip, bool loop, bool playNow) {
  platform::GameObject* object = platform::GameObject::Create(audioName);
  // All sources of one object share this holder, which is made at the first request and found by
  // name afterwards.
  platform::Transform* holder = go.transform().Find("All Audio Sources");
  if (holder == nullptr) {
    holder = &platform::GameObject::Create("All Audio Sources", &go.transform())->transform();
    holder->SetLocalPositionAndRotation(Vector3(), platform::Quaternion::identity());
  }
  object->transform().SetParent(holder, false);
  object->transform().SetLocalPositionAndRotation(Vector3(), platform::Quaternion::identity());
  object->transform().SetPositionAndRotation(go.transform().position(), go.transform().rotation());
  // Replaces the position set just above but keeps the rotation taken from the object, so the
  // offset counts from the holder.
  object->transform().SetLocalPosition(localPosition);
  auto* source = object->AddComponent<platform::AudioSource>();
  source->minDistance = minDistance;
  source->maxDistance = maxDistance;
  source->volume = volume;
  source->clip = audioClip;
  source->loop = loop;
  source->dopplerLevel = 0.0f;
  source->ignoreListenerPause = false;
  source->ignoreListenerVolume = false;
  // Passing zero for both distances asks for a sound without a place in the scene; any other pair
  // makes it fully positional.
  source->spatialBlend = minDistance == 0.0f && maxDistance == 0.0f ? 0.0f : 1.0f;
  source->playOnAwake = playNow;
  // A new source starts on being enabled; one not asked to play is stopped.
  if (playNow)
    source->Play();
  else
    source->Stop();
  return source;
}

void MVT::CreateWheelColliders(MVT_CarController& carController) {
  platform::GameObject& car = carController.gameObject();
  car.SetActive(true);
  std::vector<platform::Transform*> models;
  for (const MVT_CarController::Wheel& wheel : carController.wheels) models.push_back(wheel.wheelModel.get());
  // One missing model stops the work before any object is made or the car is turned, though the
  // car has already been activated.
  if (std::find(models.begin(), models.end(), nullptr) != models.end()) {
    platform::Debug::LogError(
        "You haven't choosen your wheel models properly. Please select all of your wheel models before creating "
        "wheel colliders. Script needs to know their sizes and positions, aye?");
    return;
  }
  platform::Transform& carTransform = car.transform();
  const platform::Quaternion rotation = carTransform.rotation();
  // Renderer boxes lie along the world axes, so a turned car would give swollen boxes and wrong
  // radii. The rotation is put back at the end.
  carTransform.SetRotation(platform::Quaternion::identity());
  platform::GameObject* colliders = platform::GameObject::Create("Wheel Colliders", &carTransform);
  colliders->transform().SetLocalPositionAndRotation(Vector3(), platform::Quaternion::identity());
  colliders->transform().SetLocalScale(Vector3::one());
  const float scaleY = carTransform.localScale().y;
  for (platform::Transform* model : models) {
    platform::GameObject* object = platform::GameObject::Create(model->name());
    object->transform().SetPositionAndRotation(MVT_GetBounds::GetBoundsCenter(*model), carTransform.rotation());
    object->transform().SetParent(&colliders->transform(), true);
    object->transform().SetLocalScale(Vector3::one());
    auto* wheel = object->AddComponent<platform::WheelCollider>();
    // The radius: half the height of the model's renderer box that is longest along z.
    std::vector<platform::Renderer*> renderers;
    model->gameObject().GetComponentsInChildren(renderers, true);
    float longest = 0.0f;
    float halfHeight = 0.0f;
    for (const platform::Renderer* r : renderers) {
      const platform::Bounds box = r->bounds();
      // The longest box along z stands for the wheel, so smaller parts of the model do not count:
      // with a 0.7 tyre and a 0.4 disc the tyre's half height is used.
      if (box.size().z > longest) {
        longest = box.size().z;
        halfHeight = box.extents().y;
      }
    }
    // The box is measured in world units, and dividing by the car's scale turns it into the
    // collider's: 0.35 at scale 0.5 gives 0.7. A model without renderers gets radius 0.
    wheel->SetRadius(longest > 0.0f ? halfHeight / scaleY : 0.0f);
    platform::JointSpring spring;
    spring.spring = 45000.0f;
    spring.damper = 2500.0f;
    spring.targetPosition = 0.5f;
    wheel->SetSuspensionSpring(spring);
    wheel->SetSuspensionDistance(0.2f);
    wheel->SetForceAppPointDistance(0.1f);
    wheel->SetMass(40.0f);
    wheel->SetWheelDampingRate(1.0f);
    wheel->SetSidewaysFriction(platform::WheelFrictionCurve{0.275f, 1.0f, 0.5f, 0.75f, 1.25f});
    wheel->SetForwardFriction(platform::WheelFrictionCurve{0.375f, 1.0f, 0.8f, 0.5f, 1.25f});
  }
  std::vector<platform::WheelCollider*> found;
  car.GetComponentsInChildren(found, true);
  // Colliders and wheels are paired by position alone. This fits as long as the search returns the
  // new colliders in the order of carController.wheels, with no other wheel collider of the car
  // ahead of them.
  for (std::size_t i = 0; i < found.size() && i < carController.wheels.size(); ++i)
    carController.wheels[i].wheelCollider = platform::Ref<platform::WheelCollider>(found[i]);
  carTransform.SetRotation(rotation);
  platform::Debug::Log("Created wheel colliders for " + car.name() + ".");
}

void MVT::UpdateEverything() {
  MVT_SceneManager::Instance()->UpdateEverything();
  platform::Debug::Log("Updated all lanes and their waypoints.");
}

void MVT::CheckHeadlights() {
  // A scene without a spawner is valid, and the call then does nothing.
  if (MVT_TrafficSpawner* spawner = MVT_SceneManager::Instance()->spawner.get()) spawner->CheckIsNight();
}

}  // namespace QuorvaneGames
