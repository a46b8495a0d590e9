#pragma once
// Camera: a view of the scene from its object's pose, as data the renderer
// reads. Perspective or orthographic; the viewport is a rectangle of the
// screen in normalised coordinates. The point conversions and the matrices
// are pure maths on these settings and the screen size, so they work without
// any renderer.
//
// Coordinates: the camera looks along its object's +z (left-handed, y up).
// Viewport points run from (0, 0) at the bottom left of the camera's
// viewport to (1, 1) at its top right; screen points are pixels from the
// bottom left of the screen. The z of a viewport or screen point is the
// distance in metres in front of the camera, along its forward axis. The
// camera-space matrices follow the OpenGL convention instead (view space looks
// down -z), as the projection matrices of Matrix4x4 do.

#include <cstdint>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/math/ray.h"
#include "vexa/platform/math/rect.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/event.h"

namespace platform {

// What a camera does with the pixels of its viewport before it draws.
enum class CameraClearFlags {
  Skybox,      // no sky box is drawn: the background colour fills the view
  SolidColor,  // the background colour fills the view
  Depth,       // only depth is cleared: draws over the cameras before it
  Nothing,     // nothing is cleared
};

// Extra textures a camera renders for the shaders that read them (flags).
enum class DepthTextureMode : int {
  None = 0,
  Depth = 1,          // the scene depth blended shaders fade against
  DepthNormals = 2,
  MotionVectors = 4,
};

class Camera : public Behaviour {
  PLATFORM_TYPE(Camera, Behaviour, "platform.Camera", 0)

 public:
  Camera() = default;
  Camera(const Camera&) = default;

  // The first enabled camera of an active object tagged "MainCamera", in
  // creation order; nullptr when there is none.
  static Camera* main();
  // The enabled cameras of active objects, in creation order.
  static const std::vector<Camera*>& allCameras();
  static int allCamerasCount() { return static_cast<int>(allCameras().size()); }
  // True when an enabled camera of an active object draws `layer` (its
  // culling mask holds the layer's bit). Without one nothing of that layer is
  // drawn this frame, so frame work that only feeds what is drawn (a mesh
  // rewritten for its looks) can wait until a camera shows it again.
  static bool AnyDraws(int layer);

  // Per-camera callbacks: onPreCull before a camera culls and draws,
  // onPostRender after it has drawn. The renderer raises both for each camera
  // it draws. In a frame no renderer drew (headless, or headless without a
  // screenshot request), the runtime's camera pass raises both, one camera
  // after the other, for the enabled cameras of active objects in draw order
  // (rising depth, ties in creation order), after the render services.
  // Handlers may subscribe and unsubscribe inside a raise: that raise keeps
  // the list it started with. Main thread only.
  static Event<const Camera&>& onPreCull();
  static Event<const Camera&>& onPostRender();
  // For renderers: the callbacks around one camera they draw. A frame in
  // which these were raised gets no camera pass.
  static void RaisePreCull(const Camera& camera);
  static void RaisePostRender(const Camera& camera);
  // The runtime's camera pass, once per frame after the render services.
  static void RunCameraPassWhenUndrawn();

  float fieldOfView() const { return fieldOfView_; }
  // Vertical, degrees; clamped to [kMinFieldOfView, kMaxFieldOfView].
  void SetFieldOfView(float degrees);
  static constexpr float kMinFieldOfView = 0.01f;  // degrees
  static constexpr float kMaxFieldOfView = 179.0f;  // degrees

  bool orthographic() const { return orthographic_; }
  void SetOrthographic(bool value) { orthographic_ = value; }
  float orthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float halfHeight) { orthographicSize_ = halfHeight; }

  float nearClipPlane() const { return nearClipPlane_; }
  void SetNearClipPlane(float metres) { nearClipPlane_ = metres; }
  float farClipPlane() const { return farClipPlane_; }
  void SetFarClipPlane(float metres) { farClipPlane_ = metres; }

  // The viewport in normalised screen coordinates, (0, 0, 1, 1) is the whole
  // screen. Each edge is clamped to [0, 1] when set.
  Rect rect() const { return rect_; }
  void SetRect(const Rect& normalized);
  // The viewport in pixels of the current screen.
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  // Viewport width over height; 1 for an empty viewport.
  float aspect() const;

  // Cameras draw in rising depth (ties in creation order); a later camera
  // draws over an earlier one.
  float depth() const { return depth_; }
  void SetDepth(float value) { depth_ = value; }
  // Layers drawn: bit i for layer i.
  std::int32_t cullingMask() const { return cullingMask_; }
  void SetCullingMask(std::int32_t mask) { cullingMask_ = mask; }
  CameraClearFlags clearFlags() const { return clearFlags_; }
  void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
  Color backgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(Color color) { backgroundColor_ = color; }

  // The extra textures this camera asks for (DepthTextureMode bits); with
  // Depth it renders the depth texture soft-faded shaders read.
  int depthTextureMode() const { return depthTextureMode_; }
  void SetDepthTextureMode(int modes) { depthTextureMode_ = modes; }
  bool rendersDepthTexture() const { return (depthTextureMode_ & static_cast<int>(DepthTextureMode::Depth)) != 0; }

  // Every setting above from `other`, and its world position and rotation.
  // The enabled flag, tag and layer stay this camera's own.
  void CopyFrom(const Camera& other);

  // The projection for the current settings and aspect (OpenGL clip space).
  // Near and far are kept apart and in front of the camera: near at least
  // kMinNearClip, far at least near + kMinNearClip.
  Matrix4x4 projectionMatrix() const;
  static constexpr float kMinNearClip = 0.001f;  // m
  // The near and far distances the projection uses, m (kept apart as above).
  float Near() const;
  float Far() const;
  // World to camera space (OpenGL convention, looking down -z), from the
  // object's world position and rotation; its scale plays no part.
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 cameraToWorldMatrix() const;

  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  // A viewport or screen point (z ignored) as a world point `z` metres in
  // front of the camera.
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  // The ray from the near plane through a viewport or screen point (z ignored).
  Ray ViewportPointToRay(Vector3 viewport) const;
  Ray ScreenPointToRay(Vector3 screen) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Half the view's width and height at 1 m in front of the camera
  // (perspective), or in metres (orthographic).
  float HalfHeight() const;

  float fieldOfView_ = 60.0f;             // degrees, vertical
  bool orthographic_ = false;
  float orthographicSize_ = 5.0f;         // m, half the view's height
  float nearClipPlane_ = 0.3f;            // m, > 0
  float farClipPlane_ = 1000.0f;          // m, > near
  Rect rect_{0.0f, 0.0f, 1.0f, 1.0f};     // normalised viewport, edges in [0, 1]
  float depth_ = 0.0f;                    // draw order, lower first
  std::int32_t cullingMask_ = -1;         // every layer
  CameraClearFlags clearFlags_ = CameraClearFlags::Skybox;
  Color backgroundColor_{0.19f, 0.30f, 0.47f, 1.0f};  // linear 0..1
  int depthTextureMode_ = 0;              // DepthTextureMode bits
};

}  // namespace platform
