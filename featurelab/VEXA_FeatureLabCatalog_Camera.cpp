// The camera page: the player camera's view, the chase camera's distance,
// height, auto-fit, zoom and shake, the hood and wheel zoom, automatic view
// cycling, the interior muffle, obstacle avoidance, and the crash camera's
// automatic cinematic and its slow motion, with two test commands. Every
// binding takes the camera from the context at call time.
#include <string>

#include "vexa/core/VEXA.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog_Internal.h"

namespace QuorvaneGames {

namespace {

using featurelab_detail::FieldGet;
using featurelab_detail::FieldSet;
using featurelab_detail::WithSideState;
using Ctx = VEXA_FeatureLabContext;
using Cm = VEXA_Camera;
using Mode = VEXA_Camera::CameraMode;

// Binds the settings of the player camera and the crash camera to panel entries, and adds two
// commands that preview a shake and a crash scene. Accessors go through CameraOf or CameraCrash,
// which throw when there is no camera, while CameraPresent answers the same question without
// throwing and guards the whole page. Plain fields use generic accessors built from a member
// pointer. Hand-written setters appear where a write must also switch off auto-fit, reset the
// camera or change the view. The two chase sliders additionally save and restore the auto-fit flag
// that their setters clear.
constexpr VEXA_FeatureLabCategory kCamera = VEXA_FeatureLabCategory::Camera;
const char* const kCameraReason = "No VEXA camera in the scene (VEXA_SceneManager.activePlayerCamera is null).";

// The context hands out a pointer that may be null; this turns it into a reference or an
// exception, so the functions below can use the camera without further checks.
Cm& CameraOf(const Ctx& c) {
  Cm* cam = c.Cam();
  if (cam == nullptr) throw std::runtime_error("VEXA_Camera is missing in the scene");
  return *cam;
}
// The scene's crash camera, made when the scene has none; its entries are
// offered with the player camera, as the rest of the page.
VEXA_CrashCamera& CameraCrash(const Ctx& c) {
  (void)CameraOf(c);
  // The player camera is checked before this call, so a scene without one ends in an exception and
  // no crash camera is made for it.
  VEXA_CrashCamera* crash = VEXA_CrashCamera::Instance();
  if (crash == nullptr) throw std::runtime_error("VEXA_CrashCamera could not be made");
  return *crash;
}
bool CameraPresent(const Ctx& c) { return c.Cam() != nullptr; }

// The trailer view is the chase view with a trailer: it reads as the chase view.
int CameraGetMode(const Ctx& c) {
  const Mode mode = CameraOf(c).cameraMode;
  // The trailer view has no label of its own in the selector, so it is folded onto 0, the position
  // of "Chase (TPS)". Other modes pass through as their enumerator number, which is also their
  // position in the list. Writing back a value read in the trailer view therefore asks for the
  // chase view.
  return mode == Mode::TRUCKTRAILER ? 0 : static_cast<int>(mode);
}
// The camera refuses, with a warning, views the vehicle or the scene cannot show.
void CameraSetMode(const Ctx& c, int mode) { CameraOf(c).ChangeCamera(static_cast<Mode>(mode)); }

// The chase sliders switch auto-fit off first, so the camera keeps the value.
void CameraSetDistance(const Ctx& c, float metres) {
  Cm& cam = CameraOf(c);
  // Auto-fit sizes both distance and height, so either slider has to clear it, or the value
  // written next would not last.
  cam.TPSAutoFocus = false;
  cam.TPSDistance = metres;
}
void CameraSetHeight(const Ctx& c, float metres) {
  Cm& cam = CameraOf(c);
  cam.TPSAutoFocus = false;
  cam.TPSHeight = metres;
}
// Needed because the setters clear auto-fit as a by-product: writing the old distance back through
// the setter would return the number but leave the flag off.
void CameraSaveAutoFit(const Ctx& c, VEXA_FeatureLabSideState& out) {
  out.push_back(CameraOf(c).TPSAutoFocus ? 1.0f : 0.0f);
}
void CameraRestoreAutoFit(const Ctx& c, const VEXA_FeatureLabSideState& in) {
  // An empty list means nothing was saved and leaves the flag alone. The flag must be put back
  // after the slider's own value, since the setter clears it again on every call.
  if (!in.empty()) CameraOf(c).TPSAutoFocus = in[0] > 0.5f;
}

// The hood and wheel zoom re-seat the camera, so the change shows at once
// also while that view is active.
void CameraSetHoodFov(const Ctx& c, float degrees) {
  Cm& cam = CameraOf(c);
  // The field is written before the reset, so the reset already works with the new angle. The
  // reset is called whichever view is active.
  cam.hoodCameraFOV = degrees;
  cam.ResetCamera();
}
void CameraSetWheelFov(const Ctx& c, float degrees) {
  Cm& cam = CameraOf(c);
  cam.wheelCameraFOV = degrees;
  cam.ResetCamera();
}

std::string CameraShakeStatus(const Ctx& c) {
  const Mode mode = CameraOf(c).cameraMode;
  // The trailer view counts as ready too, as it is a chase view. The text is advice only; the
  // command itself does not test the view.
  return mode == Mode::TPS || mode == Mode::TRUCKTRAILER ? "Ready" : "Switch to Chase view to see it";
}
// Uses a fixed strength of 0.5, so repeated tests can be compared with each other.
void CameraShake(const Ctx& c) { CameraOf(c).TriggerCollisionShake(0.5f); }

std::string CameraCrashStatus(const Ctx& c) {
  (void)CameraOf(c);
  // Reads a static flag and does not go through CameraCrash, so asking for the status never makes
  // a crash camera.
  return VEXA_CrashCamera::IsActive ? "Playing" : "Ready";
}
// The result of the trigger is dropped on purpose with the cast; whether the scene is running is
// shown by the status text, which reads the flag afresh.
void CameraCrashTrigger(const Ctx& c) {
  (void)CameraOf(c);
  (void)VEXA::TriggerCrashCam();
}

// The getter always comes from the member pointer, while the setter is a default argument that can
// be replaced. Pass a setter of your own when a write needs more than storing the value, and keep
// it on the same field as the template argument, since nothing ties the two together. Values show
// at most two decimals.
template <auto Field>
std::unique_ptr<VEXA_FeatureLabSlider> CameraSlider(const char* id, const char* name, const char* description,
                                                    const char* unit, float min, float max,
                                                    VEXA_FeatureLabFloatSet set = &FieldSet<&CameraOf, Field>) {
  return VEXA_FeatureLabCatalog::S(id, kCamera, name, description, &FieldGet<&CameraOf, Field>, set, unit, "0.##",
                                   min, max, &CameraPresent, kCameraReason, "");
}
// Has no setter argument, so it fits only switches whose write is a plain store. The crash toggle
// is built by hand because its field belongs to another object.
template <auto Field>
std::unique_ptr<VEXA_FeatureLabToggle> CameraToggle(const char* id, const char* name, const char* description) {
  return VEXA_FeatureLabCatalog::T(id, kCamera, name, description, &FieldGet<&CameraOf, Field>,
                                   &FieldSet<&CameraOf, Field>, &CameraPresent, kCameraReason, "");
}

}  // namespace

void VEXA_FeatureLabCatalog::BuildCamera(VEXA_FeatureLabEntries& entries) {
  // The labels must follow the order of the CameraMode enumerators, because the chosen position is
  // cast straight to the enum. A new view needs its label at the matching place.
  entries.push_back(E("cam-mode", kCamera, "Camera View",
                      "Which view the camera uses to follow the car. Hood and Wheel need camera mounts on the "
                      "vehicle; towing a trailer switches to a special trailer view automatically.",
                      {"Chase (TPS)", "Hood", "Wheel", "Fixed", "Cinematic", "Top"}, &CameraGetMode, &CameraSetMode,
                      &CameraPresent, kCameraReason, ""));
  // Distance and height share one save and restore pair, as both disturb the same flag and nothing
  // else beyond their own value.
  entries.push_back(WithSideState(
      CameraSlider<&Cm::TPSDistance>("cam-tpsdistance", "Chase Distance",
                                     "How far the chase camera sits behind the car, in meters. Lower = closer and "
                                     "more intense, higher = wider view. Turns off auto-fit so your value sticks.",
                                     "m", 0.0f, 20.0f, &CameraSetDistance),
      &CameraSaveAutoFit, &CameraRestoreAutoFit));
  entries.push_back(WithSideState(
      CameraSlider<&Cm::TPSHeight>("cam-tpsheight", "Chase Height",
                                   "How high the chase camera sits above the car, in meters. Higher gives a more "
                                   "top-down feel. Turns off auto-fit so your value sticks.",
                                   "m", 0.0f, 10.0f, &CameraSetHeight),
      &CameraSaveAutoFit, &CameraRestoreAutoFit));
  // Binds the same flag that the two sliders above clear, so moving either of them also turns this
  // switch off.
  entries.push_back(CameraToggle<&Cm::TPSAutoFocus>(
      "cam-tpsautofocus", "Auto-Fit Chase Camera",
      "Automatically sizes the chase camera's distance and height to fit the car. Turn off to keep your own distance "
      "and height settings."));
  entries.push_back(CameraSlider<&Cm::TPSMinimumFOV>(
      "cam-tpsfovmin", "Chase Zoom (Standing)",
      "Chase camera field of view when the car is standing still. Lower = more zoomed in. The view widens toward the "
      "top-speed value as you accelerate.",
      "deg", 10.0f, 90.0f));
  entries.push_back(CameraSlider<&Cm::TPSMaximumFOV>(
      "cam-tpsfovmax", "Chase Zoom (Top Speed)",
      "Chase camera field of view at very high speed. Higher = wider, faster-feeling view. The camera blends from "
      "the standing value to this as speed rises.",
      "deg", 10.0f, 160.0f));
  // Replaces the default setter so that the reset follows the write; the chase zoom sliders above
  // keep the plain store.
  entries.push_back(CameraSlider<&Cm::hoodCameraFOV>(
      "cam-hoodfov", "Hood View Zoom",
      "Field of view of the hood (driver) camera. Lower = more zoomed in, higher = wider. Applies immediately, even "
      "while already in the hood view.",
      "deg", 10.0f, 160.0f, &CameraSetHoodFov));
  entries.push_back(CameraSlider<&Cm::wheelCameraFOV>(
      "cam-wheelfov", "Wheel View Zoom",
      "Field of view of the wheel close-up camera. Lower = more zoomed in, higher = wider. Applies immediately, even "
      "while already in the wheel view.",
      "deg", 10.0f, 160.0f, &CameraSetWheelFov));
  entries.push_back(CameraToggle<&Cm::TPSShake>(
      "cam-tpsshake", "Speed Shake",
      "Adds a subtle handheld shake to the chase camera that grows with speed, for a stronger sense of velocity. Off "
      "= perfectly steady camera."));
  // Offered in every view as long as there is a camera; the status text tells the user when the
  // jolt would not be seen.
  entries.push_back(A("cam-testcollisionshake", kCamera, "Test Collision Shake",
                      "Gives the camera a quick crash-style jolt so you can preview impact feedback without hitting "
                      "anything. Only visible in the chase (or trailer) view.",
                      "Test Collision Shake", &CameraShake, &CameraShakeStatus, &CameraPresent, kCameraReason, ""));
  entries.push_back(CameraToggle<&Cm::useAutoChangeCamera>(
      "cam-autochange", "Auto-Cycle Views",
      "Automatically cycles through the camera views every few seconds, like a replay director. Set the pace with "
      "the interval slider."));
  entries.push_back(CameraSlider<&Cm::autoChangeCameraInterval>(
      "cam-autochangeinterval", "Auto-Cycle Interval",
      "Seconds between automatic view switches when auto-cycle is on. Lower = faster cuts between cameras.", "s",
      1.0f, 30.0f));
  entries.push_back(CameraToggle<&Cm::useInteriorAudioMuffle>(
      "cam-muffle", "Interior Audio Muffle",
      "Muffles outside sounds while in the hood or wheel view, as if you're sitting inside the car. Off = full "
      "outside audio in every view."));
  // The scale runs against the name: a low cutoff lets less treble through, so 500 Hz is the
  // strongest muffling and 22000 Hz, above the range of hearing, is close to none.
  entries.push_back(CameraSlider<&Cm::interiorLowPassCutoff>(
      "cam-mufflecutoff", "Muffle Strength (Cutoff)",
      "How muffled interior audio sounds, as a frequency cutoff. Lower = heavier, more closed-in muffling; higher = "
      "brighter, closer to normal.",
      "Hz", 500.0f, 22000.0f));
  entries.push_back(CameraToggle<&Cm::muffleInFPSCamera>(
      "cam-muffleinhood", "Muffle in Hood View",
      "Applies the interior muffle while in the hood (driver) view. Turn off if you want full outside audio from "
      "behind the windshield."));
  entries.push_back(CameraToggle<&Cm::muffleInWheelCamera>(
      "cam-muffleinwheel", "Muffle in Wheel View", "Applies the interior muffle while in the wheel close-up view."));
  entries.push_back(CameraToggle<&Cm::useOcclusion>(
      "cam-occlusion", "Camera Obstacle Avoidance",
      "Keeps the car visible when something blocks the camera by moving the camera in front of the obstacle. Off = "
      "the camera can end up hidden behind walls."));
  // The accessor is CameraCrash, so merely reading this switch can make the crash camera. The
  // player camera is therefore the only precondition to test.
  entries.push_back(T("cam-crashcam", kCamera, "Crash Cinematic",
                      "Drops into slow motion on a big crash and cuts to a camera framed on the point of impact, so "
                      "you can watch the panels crumple. Only fires on genuinely heavy impacts, not scrapes.",
                      &FieldGet<&CameraCrash, &VEXA_CrashCamera::autoTrigger>,
                      &FieldSet<&CameraCrash, &VEXA_CrashCamera::autoTrigger>, &CameraPresent, kCameraReason, ""));
  // The slowdown is the inverse of the scale: 1 / 0.15 is about 6.7, and the lowest setting of
  // 0.05 makes time run 20 times slower. The range stops short of 0, where time would stand still.
  entries.push_back(S("cam-crashcam-slowmo", kCamera, "Crash Slow Motion",
                      "How far time slows during a crash cinematic. 0.15 is about a 6.7x slowdown; 1 keeps the "
                      "camera cut but removes the slow motion entirely.",
                      &FieldGet<&CameraCrash, &VEXA_CrashCamera::slowMotionScale>,
                      &FieldSet<&CameraCrash, &VEXA_CrashCamera::slowMotionScale>, "x", "0.##", 0.05f, 1.0f,
                      &CameraPresent, kCameraReason, ""));
  entries.push_back(A("cam-crashcam-trigger", kCamera, "Test Crash Cinematic",
                      "Plays the crash cinematic right now without needing to crash, so you can preview the camera "
                      "move and the slow motion.",
                      "Play Crash Cinematic", &CameraCrashTrigger, &CameraCrashStatus, &CameraPresent, kCameraReason,
                      ""));
}

}  // namespace QuorvaneGames
