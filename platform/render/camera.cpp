/*
 * Keeps a sorted list of live cameras, raises the callbacks around each camera's drawing, and
 * converts points between world, viewport and screen. OnEnable and OnDisable maintain the list,
 * which the tag search, the layer test and the camera pass all read. A renderer's raise stamps the
 * current frame, and the pass skips a frame so stamped. The conversions derive everything from the
 * settings, the object's pose and the current screen size at each call, so nothing cached can go
 * stale.
 */
#include "vexa/platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/visibility.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"

namespace platform {

namespace {

// The enabled cameras of active objects, kept in creation order by their
// OnEnable and OnDisable.
std::vector<Camera*>& Registry() {
  static std::vector<Camera*> cameras;
  static const bool registered = [] {
    // Register has to store this callback rather than run it at once, because the callback calls
    // Registry() while this static is still being initialised. Clearing drops the pointers only;
    // the cameras themselves are not deleted here.
    StaticResets::Register([] { Registry().clear(); });
    return true;
  }();
  (void)registered;
  return cameras;
}

bool CreatedBefore(const Camera* a, const Camera* b) { return a->GetInstanceID() < b->GetInstanceID(); }

// Equal depths fall back to the instance ID, so std::sort, which is not stable, still gives ties a
// fixed order.
bool CameraDrawsBefore(const Camera* a, const Camera* b) {
  if (a->depth() != b->depth()) return a->depth() < b->depth();
  return CreatedBefore(a, b);
}

// The per-camera callbacks and the last frame in which a renderer raised
// them (a renderer drawing after its frame marks that frame, not the next).
struct CameraCallbackState {
  // All bits set rather than 0, so that a frame numbered 0 does not count as already drawn.
  static constexpr std::uint64_t kNoFrame = ~std::uint64_t{0};
  Event<const Camera&> preCull;
  Event<const Camera&> postRender;
  std::uint64_t raisedInFrame = kNoFrame;
  std::vector<Camera*> order;  // the camera pass's draw order, reused each frame
};

CameraCallbackState& Callbacks() {
  static CameraCallbackState state;
  static const bool registered = [] {
    StaticResets::Register([] {
      Callbacks().preCull.Clear();
      Callbacks().postRender.Clear();
      // A stamp kept across a reset could match a later frame if the count starts again, and that
      // frame's pass would be skipped.
      Callbacks().raisedInFrame = CameraCallbackState::kNoFrame;
      Callbacks().order.clear();
    });
    return true;
  }();
  (void)registered;
  return state;
}

// A divisor kept away from zero with its sign, so points in the camera's
// plane project far out instead of dividing by zero.
float AwayFromZero(float d) {
  constexpr float kTiny = 1e-7f;
  // For example 0 becomes 1e-7 and -1e-9 becomes -1e-7, while 2 passes unchanged.
  return d >= 0.0f ? std::max(d, kTiny) : std::min(d, -kTiny);
}

}  // namespace

Camera* Camera::main() {
  for (Camera* c : Registry())
    if (c->CompareTag("MainCamera")) return c;
  return nullptr;
}

// This is the live list, not a copy: enabling or disabling a camera while iterating over it
// invalidates the iterators.
const std::vector<Camera*>& Camera::allCameras() { return Registry(); }

bool Camera::AnyDraws(int layer) {
  // Checked before the shift, since shifting a 32-bit value by a negative amount or by 32 or more
  // is undefined.
  if (layer < 0 || layer > 31) return false;
  const std::uint32_t bit = 1u << static_cast<unsigned>(layer);
  for (const Camera* c : Registry())
    if ((static_cast<std::uint32_t>(c->cullingMask()) & bit) != 0) return true;
  return false;
}

Event<const Camera&>& Camera::onPreCull() { return Callbacks().preCull; }
Event<const Camera&>& Camera::onPostRender() { return Callbacks().postRender; }

void Camera::RaisePreCull(const Camera& camera) {
  CameraCallbackState& state = Callbacks();
  // Stamped before the handlers run and even when there are none, so a drawn frame gets no second
  // round from the camera pass.
  state.raisedInFrame = Time::frameCount();
  state.preCull.Invoke(camera);
}

void Camera::RaisePostRender(const Camera& camera) {
  CameraCallbackState& state = Callbacks();
  state.raisedInFrame = Time::frameCount();
  state.postRender.Invoke(camera);
}

void Camera::RunCameraPassWhenUndrawn() {
  CameraCallbackState& state = Callbacks();
  if (state.raisedInFrame == Time::frameCount() || (!state.preCull.HasListeners() && !state.postRender.HasListeners())) return;
  // The pass walks a copy because handlers can change the registry. A camera enabled by a handler
  // therefore waits for a later pass.
  state.order.assign(Registry().begin(), Registry().end());
  std::sort(state.order.begin(), state.order.end(), CameraDrawsBefore);
  for (Camera* camera : state.order) {
    // A handler may have disabled or destroyed a later camera of the pass.
    if (std::find(Registry().begin(), Registry().end(), camera) == Registry().end()) continue;
    state.preCull.Invoke(*camera);
    // The preCull handler may have removed this very camera. The search compares pointers without
    // following them, so a destroyed camera is not touched.
    if (std::find(Registry().begin(), Registry().end(), camera) == Registry().end()) continue;
    state.postRender.Invoke(*camera);
  }
}

void Camera::OnEnable() {
  auto& list = Registry();
  // Sorted insertion puts a re-enabled camera back in its old place: with IDs 3 and 9 listed, 5
  // goes between them. It relies on the list already being sorted by ID.
  list.insert(std::upper_bound(list.begin(), list.end(), this, CreatedBefore), this);
  Visibility::ViewsMoved();
}

void Camera::OnDisable() {
  std::erase(Registry(), this);
  Visibility::ViewsMoved();
}

void Camera::SetFieldOfView(float degrees) { fieldOfView_ = Mathf::Clamp(degrees, kMinFieldOfView, kMaxFieldOfView); }

void Camera::SetRect(const Rect& normalized) {
  const float xMin = Mathf::Clamp01(normalized.xMin());
  const float yMin = Mathf::Clamp01(normalized.yMin());
  // An inverted rectangle collapses to zero width: edges 0.8 and 0.5 become 0.8 and 0.8. Edges are
  // clamped, not the size, so x -0.5 with width 1 leaves 0 to 0.5.
  const float xMax = std::max(Mathf::Clamp01(normalized.xMax()), xMin);
  const float yMax = std::max(Mathf::Clamp01(normalized.yMax()), yMin);
  rect_ = Rect::MinMaxRect(xMin, yMin, xMax, yMax);
}

Rect Camera::pixelRect() const {
  const auto w = static_cast<float>(Screen::width());
  const auto h = static_cast<float>(Screen::height());
  return {rect_.x() * w, rect_.y() * h, rect_.width() * w, rect_.height() * h};
}

int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width())); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height())); }

float Camera::aspect() const {
  const Rect r = pixelRect();
  return r.width() > 0.0f && r.height() > 0.0f ? r.width() / r.height() : 1.0f;
}

void Camera::CopyFrom(const Camera& other) {
  fieldOfView_ = other.fieldOfView_;
  orthographic_ = other.orthographic_;
  orthographicSize_ = other.orthographicSize_;
  nearClipPlane_ = other.nearClipPlane_;
  farClipPlane_ = other.farClipPlane_;
  rect_ = other.rect_;
  depth_ = other.depth_;
  cullingMask_ = other.cullingMask_;
  clearFlags_ = other.clearFlags_;
  backgroundColor_ = other.backgroundColor_;
  depthTextureMode_ = other.depthTextureMode_;
  Vector3 position;
  Quaternion rotation;
  other.transform().GetPositionAndRotation(position, rotation);
  transform().SetPositionAndRotation(position, rotation);
}

float Camera::Near() const { return std::max(nearClipPlane_, kMinNearClip); }
// The setters store raw values and the limits apply on reading: near 0.3 with far 0.1 gives a far
// distance of 0.301.
float Camera::Far() const { return std::max(farClipPlane_, Near() + kMinNearClip); }

float Camera::HalfHeight() const {
  // In perspective this is a height per metre of distance, about 0.577 at 60 degrees, so callers
  // multiply it by depth. The orthographic value is already in metres.
  return orthographic_ ? orthographicSize_ : std::tan(fieldOfView_ * Mathf::Deg2Rad * 0.5f);
}

Matrix4x4 Camera::projectionMatrix() const {
  const float a = aspect();
  if (orthographic_) {
    const float s = orthographicSize_;
    return Matrix4x4::Ortho(-s * a, s * a, -s, s, Near(), Far());
  }
  return Matrix4x4::Perspective(fieldOfView_, a, Near(), Far());
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  Vector3 position;
  Quaternion rotation;
  transform().GetPositionAndRotation(position, rotation);
  // Applied right to left: move the camera to the origin, undo its rotation, then flip z. A point
  // 5 m ahead ends at z = -5.
  return Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) * Matrix4x4::Rotate(Quaternion::Inverse(rotation)) *
         Matrix4x4::Translate(-position);
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
  Vector3 position;
  Quaternion rotation;
  transform().GetPositionAndRotation(position, rotation);
  // The flip is its own inverse, so applying it first and then the pose exactly undoes
  // worldToCameraMatrix.
  return Matrix4x4::TRS(position, rotation, Vector3::one()) * Matrix4x4::Scale({1.0f, 1.0f, -1.0f});
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Vector3 position;
  Quaternion rotation;
  transform().GetPositionAndRotation(position, rotation);
  const Vector3 local = Quaternion::Inverse(rotation) * (world - position);
  const float halfHeight = HalfHeight();
  // Perspective divides by the distance in front; orthographic does not.
  const float scale = orthographic_ ? halfHeight : halfHeight * local.z;
  // At 60 degrees a point 2 m ahead and 1.155 m up has scale 1.155, so ndcY is 1 and the viewport
  // y is 1. Behind a perspective camera the scale is negative and mirrors x and y, so callers need
  // to check the sign of z.
  const float ndcX = local.x / AwayFromZero(scale * aspect());
  const float ndcY = local.y / AwayFromZero(scale);
  return {(ndcX + 1.0f) * 0.5f, (ndcY + 1.0f) * 0.5f, local.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
  const Rect r = pixelRect();
  return {r.x() + viewport.x * r.width(), r.y() + viewport.y * r.height(), viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
  const Rect r = pixelRect();
  // An empty viewport gives 0 instead of dividing by zero.
  const float x = r.width() > 0.0f ? (screen.x - r.x()) / r.width() : 0.0f;
  const float y = r.height() > 0.0f ? (screen.y - r.y()) / r.height() : 0.0f;
  return {x, y, screen.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  const float halfHeight = HalfHeight();
  const float ndcX = viewport.x * 2.0f - 1.0f;
  const float ndcY = viewport.y * 2.0f - 1.0f;
  // With z = 0 a perspective camera maps every viewport point to its own position, so callers must
  // supply a distance.
  const float scale = orthographic_ ? halfHeight : halfHeight * viewport.z;
  const Vector3 local(ndcX * scale * aspect(), ndcY * scale, viewport.z);
  Vector3 position;
  Quaternion rotation;
  transform().GetPositionAndRotation(position, rotation);
  return position + rotation * local;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
  const float halfHeight = HalfHeight();
  const float ndcX = viewport.x * 2.0f - 1.0f;
  const float ndcY = viewport.y * 2.0f - 1.0f;
  const Vector3 origin = ViewportToWorldPoint({viewport.x, viewport.y, Near()});
  // Orthographic rays are parallel and differ only in origin. Perspective ones aim at the point 1
  // m ahead: the viewport's centre gives (0, 0, 1), its top centre at 60 degrees (0, 0.577, 1).
  const Vector3 localDirection =
      orthographic_ ? Vector3::forward() : Vector3(ndcX * halfHeight * aspect(), ndcY * halfHeight, 1.0f);
  return {origin, transform().rotation() * localDirection};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

}  // namespace platform
