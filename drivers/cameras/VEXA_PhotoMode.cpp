/*
 * Freezes the game and hands the view to a temporary camera that orbits the player vehicle or
 * flies around it. EnterPhotoMode makes sure a vehicle and a source camera exist, saves the time
 * scale and audio pause, creates the camera and switches the player camera off; ExitPhotoMode
 * undoes this from the saved values. In between, Update moves the camera in one of three modes.
 * Exit also runs when the component is disabled or when the vehicle or photo camera disappears, so
 * the clock is given back then too.
 */
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/time_format.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/screen_capture.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

namespace {

using platform::Mathf;
using platform::Quaternion;
using platform::Time;
using platform::Vector3;

// IsActive is static and outlives the component, so a reset is registered to clear it.
const bool g_photoModeResets = platform::StaticResets::Register(&VEXA_PhotoMode::ResetStatics);

bool Held(platform::Keyboard* keys, platform::Key key) { return keys != nullptr && (*keys)[key].isPressed(); }

// The path, or the first of path_1, path_2, ... (before the extension) that is not taken.
std::filesystem::path FreeName(const std::filesystem::path& path) {
  // The error_code overload does not throw: a check that fails reads as "does not exist", and the
  // name is taken as free.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return path;
  const std::filesystem::path stem = path.parent_path() / path.stem();
  for (int i = 1;; ++i) {
    std::filesystem::path candidate = stem;
    candidate += fmt::format("_{}{}", i, path.extension().string());
    if (!std::filesystem::exists(candidate, ec)) return candidate;
  }
}

}  // namespace

void VEXA_PhotoMode::ResetStatics() {
  (void)g_photoModeResets;
  IsActive = false;
}

std::string VEXA_PhotoMode::CurrentModeName() const {
  switch (cameraMode) {
    case PhotoCameraMode::FreeCam:
      return "Free Cam";
    case PhotoCameraMode::AutoOrbit:
      return "Auto-Orbit";
    case PhotoCameraMode::Orbit:
      break;
  }
  // A value outside the three enumerators also ends up here and reads as Orbit.
  return "Orbit";
}

void VEXA_PhotoMode::EnterPhotoMode() {
  if (inPhotoMode_) return;
  VEXA_SceneManager* manager = VEXA_SceneManager::Instance();
  VEXA_CarController* player = manager->activePlayerVehicle.get();
  // This return and the one for a missing camera come before the clock, the audio or a camera is
  // touched, so a refused entry needs no undoing.
  if (player == nullptr) {
    platform::Debug::LogWarning("VEXA_PhotoMode.EnterPhotoMode skipped: no active player vehicle.", this);
    return;
  }
  VEXA_Camera* playerCamera = manager->activePlayerCamera.get();
  const platform::Camera* source = playerCamera != nullptr ? playerCamera->actualCamera.get() : nullptr;
  if (source == nullptr) source = platform::Camera::main();
  if (source == nullptr) {
    platform::Debug::LogWarning("VEXA_PhotoMode.EnterPhotoMode skipped: no camera found.", this);
    return;
  }
  target = platform::Ref<platform::Transform>(&player->transform());
  sourceCamera = platform::Ref<VEXA_Camera>(playerCamera);

  // A running crash shot gives the clock back first, so what is saved below
  // is the time scale from before the crash.
  if (VEXA_CrashCamera::OwnsTimeNow)
    if (VEXA_CrashCamera* crash = VEXA_CrashCamera::Instance()) {
      // EndSequence alone would ramp the time scale back over recoverDuration, and a
      // half-recovered value would be saved below; the second call completes the return at once.
      crash->EndSequence();
      crash->ForceRestoreTimeImmediate();
    }
  VEXA_Events::ReleaseSceneTimeOverride();
  // Both values must be read before the freeze: read after it, the time scale would be saved as 0
  // and the game would stay stopped on exit.
  previousTimeScale = Time::timeScale();
  previousAudioPause = platform::AudioListener::pause();
  Time::SetTimeScale(0.0f);
  platform::AudioListener::SetPause(true);

  platform::GameObject* photo = platform::GameObject::Create("VEXA_PhotoCamera");
  auto* render = photo->AddComponent<platform::Camera>();
  render->CopyFrom(*source);
  photo->AddComponent<platform::AudioListener>();
  photo->transform().SetPositionAndRotation(source->transform().position(), source->transform().rotation());
  photoCameraGO = platform::Ref<platform::GameObject>(photo);
  photoCamComponent = platform::Ref<platform::Camera>(render);
  // A source angle outside minFOV to maxFOV is pulled in, so the first photo view can be narrower
  // or wider than the game's.
  fieldOfView = Mathf::Clamp(source->fieldOfView(), minFOV, maxFOV);
  render->SetFieldOfView(fieldOfView);
  // The player camera goes off only after its pose and lens were copied; sourceCamera remembers it
  // for ExitPhotoMode. When the view came from the main camera instead, there is nothing to switch
  // back on.
  if (playerCamera != nullptr) playerCamera->gameObject().SetActive(false);

  // Seeding reads the photo camera's pose and the target, so both references must be set by now;
  // otherwise it returns without effect.
  SeedOrbitFromCurrent();
  SeedFreeCamFromCurrent();
  touchLeftStick = touchRightStick = platform::Vector2::zero();
  touchElevation = 0.0f;
  inPhotoMode_ = true;
  IsActive = true;
}

void VEXA_PhotoMode::ExitPhotoMode() {
  // Without this guard a second exit, or OnDisable outside photo mode, would write an old time
  // scale and audio pause over the current ones.
  if (!inPhotoMode_) return;
  Time::SetTimeScale(previousTimeScale);
  platform::AudioListener::SetPause(previousAudioPause);
  if (platform::GameObject* photo = photoCameraGO.get()) platform::Destroy(photo);
  photoCameraGO.Reset();
  photoCamComponent.Reset();
  if (VEXA_Camera* camera = sourceCamera.get()) camera->gameObject().SetActive(true);
  inPhotoMode_ = false;
  IsActive = false;
}

void VEXA_PhotoMode::SetCameraMode(PhotoCameraMode mode) {
  // Before entry there is no pose to read, so only the mode is stored; EnterPhotoMode seeds the
  // angles of both camera kinds.
  if (photoCameraGO) {
    if (mode == PhotoCameraMode::FreeCam)
      SeedFreeCamFromCurrent();
    else
      SeedOrbitFromCurrent();
  }
  cameraMode = mode;
}

void VEXA_PhotoMode::CyclePhotoCameraMode() {
  // The 3 has to match the number of modes, numbered from 0; with a fourth mode and the old
  // divisor, the cycle would never reach it.
  SetCameraMode(static_cast<PhotoCameraMode>((static_cast<int>(cameraMode) + 1) % 3));
}

void VEXA_PhotoMode::SetFieldOfView(float fov) {
  fieldOfView = Mathf::Clamp(fov, minFOV, maxFOV);
  if (platform::Camera* camera = photoCamComponent.get()) camera->SetFieldOfView(fieldOfView);
}

std::string VEXA_PhotoMode::CapturePhoto() {
  const std::filesystem::path folder = platform::Application::persistentDataPath() / "Photos";
  const std::string name = "VEXA_Photo_" + platform::DateTime::Now().ToString("yyyy-MM-dd_HH-mm-ss") + ".png";
  // Two captures within one second would share a name: the later one gets a number.
  const std::filesystem::path path = FreeName(folder / name);
  const platform::FileStatus written = platform::ScreenCapture::CaptureNow(path, superSize);
  // A failed write is logged and reported to the caller as an empty string.
  if (!written) {
    platform::Debug::LogWarning("VEXA_PhotoMode: the screenshot " + path.string() + " was not written: " +
                                    written.message,
                                this);
    return {};
  }
  platform::Debug::Log("VEXA_PhotoMode: capturing screenshot to " + path.string(), this);
  return path.string();
}

// ---------------------------------------------------------------------------
// Per frame

void VEXA_PhotoMode::Update() {
  if (!inPhotoMode_) return;
  platform::Camera* camera = photoCamComponent.get();
  // Leaving here keeps the game from staying frozen around a vehicle that is gone, and it lets
  // UpdateOrbit and UpdateFreeCam use target and photoCameraGO without checks of their own.
  if (!photoCameraGO || camera == nullptr || !target) {
    ExitPhotoMode();
    return;
  }
  // The angle is applied each frame, so a change to the field made without SetFieldOfView shows as
  // well.
  camera->SetFieldOfView(fieldOfView);
  switch (cameraMode) {
    case PhotoCameraMode::AutoOrbit:
      UpdateOrbit(true);
      break;
    case PhotoCameraMode::FreeCam:
      UpdateFreeCam();
      break;
    case PhotoCameraMode::Orbit:
      UpdateOrbit(false);
      break;
  }
}

void VEXA_PhotoMode::SeedOrbitFromCurrent() {
  const platform::GameObject* photo = photoCameraGO.get();
  const platform::Transform* vehicle = target.get();
  if (photo == nullptr || vehicle == nullptr) return;
  const Vector3 centre = vehicle->position() + Vector3::up();
  const Vector3 o = photo->transform().position() - centre;
  const float length = o.magnitude();
  distance = Mathf::Clamp(length, minDistance, maxDistance);
  orbitYaw = std::atan2(o.x, o.z) * Mathf::Rad2Deg;
  // The division uses the unclamped length, because o.y belongs to that one: 3 m up at a distance
  // of 6 m gives asin(0.5) = 30 degrees. The 0.01 floor avoids 0 / 0 when the camera sits exactly
  // on the centre.
  orbitPitch = std::asin(Mathf::Clamp(o.y / std::max(length, 0.01f), -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

void VEXA_PhotoMode::SeedFreeCamFromCurrent() {
  const platform::GameObject* photo = photoCameraGO.get();
  if (photo == nullptr) return;
  const Vector3 euler = photo->transform().eulerAngles();
  freeYaw = euler.y;
  float pitch = euler.x;
  // Euler angles can read 0 to 360, so a view 10 degrees upward may arrive as 350. It has to
  // become -10 before the clamp, which would otherwise turn it into 89 degrees downward.
  if (pitch > 180.0f) pitch -= 360.0f;
  freePitch = Mathf::Clamp(pitch, -89.0f, 89.0f);
}

void VEXA_PhotoMode::UpdateOrbit(bool automatic) {
  // The time scale is 0 in photo mode, so scaled delta time would be 0 too and the sticks and the
  // automatic orbit would stand still.
  const float t = Time::unscaledDeltaTime();
  platform::Vector2 m = platform::Vector2::zero();
  if (VEXA_InputManager* input = VEXA_InputManager::Existing())
    if (const auto& record = input->GetInputs()) m = record->mouseInput;
  orbitYaw += m.x * orbitSensitivity + touchLeftStick.x * touchOrbitSpeed * t;
  orbitPitch -= m.y * orbitSensitivity + touchLeftStick.y * touchOrbitSpeed * t;
  if (automatic) orbitYaw += autoOrbitSpeed * t;
  // The upper limit stays short of straight overhead, where LookAt with a vertical up vector has
  // no defined heading.
  orbitPitch = Mathf::Clamp(orbitPitch, -10.0f, 80.0f);

  float step = 0.0f;
  if (platform::Mouse* mouse = platform::Mouse::current()) {
    const float s = mouse->scroll().ReadVector2().y;
    // Only the direction of the scroll counts, not its size, so each frame with wheel movement
    // changes the distance by one zoomSpeed; a positive scroll moves closer.
    if (std::fabs(s) > std::numeric_limits<float>::denorm_min()) step = -zoomSpeed * (s > 0.0f ? 1.0f : -1.0f);
  }
  distance = Mathf::Clamp(distance + step - touchRightStick.y * touchZoomSpeed * t, minDistance, maxDistance);

  const Vector3 centre = target->position() + Vector3::up();
  // The camera sits behind the rotated forward axis: a pitch of 30 degrees, yaw 0 and distance 6
  // put it 3 m above the centre and 5.2 m toward negative z.
  const Vector3 position = centre + Quaternion::Euler(orbitPitch, orbitYaw, 0.0f) * Vector3(0.0f, 0.0f, -distance);
  platform::Transform& camera = photoCameraGO->transform();
  camera.SetPosition(position);
  camera.LookAt(centre, Vector3::up());
}

void VEXA_PhotoMode::UpdateFreeCam() {
  const float t = Time::unscaledDeltaTime();
  platform::Mouse* mouse = platform::Mouse::current();
  if (mouse != nullptr && mouse->rightButton().isPressed()) {
    // The mouse delta is already the movement since the last frame, so it is not multiplied by t;
    // the touch sticks below give rates and are.
    const platform::Vector2 d = mouse->delta().ReadVector2();
    freeYaw += d.x * freeCamLookSensitivity;
    freePitch -= d.y * freeCamLookSensitivity;
  }
  freeYaw += touchRightStick.x * touchLookSpeed * t;
  freePitch -= touchRightStick.y * touchLookSpeed * t;
  freePitch = Mathf::Clamp(freePitch, -89.0f, 89.0f);
  const Quaternion r = Quaternion::Euler(freePitch, freeYaw, 0.0f);

  platform::Keyboard* keys = platform::Keyboard::current();
  using platform::Key;
  Vector3 move;
  if (Held(keys, Key::W)) move += Vector3::forward();
  if (Held(keys, Key::S)) move -= Vector3::forward();
  if (Held(keys, Key::A)) move -= Vector3::right();
  if (Held(keys, Key::D)) move += Vector3::right();
  if (Held(keys, Key::E)) move += Vector3::up();
  if (Held(keys, Key::Q)) move -= Vector3::up();
  move += Vector3::right() * touchLeftStick.x + Vector3::forward() * touchLeftStick.y;
  // Only lengths above 1 are shortened: W and D together (1.41) move no faster than W alone, while
  // a half-tilted stick keeps its slower speed.
  if (move.sqrMagnitude() > 1.0f) move = move.normalized();
  const float speed = freeCamMoveSpeed * (Held(keys, Key::LeftShift) ? freeCamBoostMultiplier : 1.0f);

  platform::Transform& camera = photoCameraGO->transform();
  // Keys and left stick move along the view's own axes, so E climbs along the tilted up axis;
  // touchElevation follows world up and is added outside the length limit.
  Vector3 position = camera.position() + r * move * speed * t + Vector3::up() * touchElevation * speed * t;
  const Vector3 centre = target->position();
  const Vector3 away = position - centre;
  // A camera beyond freeCamMaxRadius is pulled back onto that sphere around the vehicle, so it
  // slides along the boundary instead of sticking to it.
  if (away.magnitude() > freeCamMaxRadius) position = centre + away.normalized() * freeCamMaxRadius;
  camera.SetPositionAndRotation(position, r);
}

void VEXA_PhotoMode::OnDisable() { ExitPhotoMode(); }

}  // namespace QuorvaneGames
