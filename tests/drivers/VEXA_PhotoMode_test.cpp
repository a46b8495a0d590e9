// Photo mode: freezing the game and handing the view to the photo camera,
// the crash camera giving the clock back first, the orbit, auto-orbit and
// free cameras within their limits, and captures that report what happened.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/render/gl/gl_renderer.h"
#include "vexa/platform/render/gl/window.h"
#include "vexa/platform/render/screen_capture.h"
#include "vexa/platform/runtime/time.h"
#include "tests/drivers/camera_test_support.h"
#include "tests/support/log_capture.h"

namespace QuorvaneGames {
namespace {

using platform::Time;
using platform::Vector3;
using PhotoMode = VEXA_PhotoMode::PhotoCameraMode;

// Every test starts with a player vehicle and a player camera registered in the scene manager,
// since entry is refused when either is missing. One frame has run and photo mode has not been
// entered, so each test picks its own clock and camera settings before calling EnterPhotoMode.
class PhotoModeTest : public drivers_test::CameraTest {
 protected:
  PhotoModeTest() {
    manager_ = VEXA_SceneManager::Instance();
    manager_->activePlayerVehicle = platform::Ref<VEXA_CarController>(vehicle);
    manager_->activePlayerCamera = platform::Ref<VEXA_Camera>(camera);
    Follow();
    photo_ = VEXA_PhotoMode::Instance();
    rt().RunFrames(1);
  }
  // Call it only while photo mode is active: the tests find no photo camera object when entry was
  // refused or a frame after exit.
  platform::Transform& PhotoCamera() { return photo_->photoCameraGO->transform(); }

  VEXA_SceneManager* manager_ = nullptr;
  VEXA_PhotoMode* photo_ = nullptr;
};

TEST_F(PhotoModeTest, EnteringFreezesTheGameAndExitingGivesEverythingBackOnce) {
  // A scale other than 1 tells a true restore from a reset to the default.
  Time::SetTimeScale(0.7f);
  Render().SetFieldOfView(110.0f);
  photo_->EnterPhotoMode();
  ASSERT_TRUE(VEXA_PhotoMode::IsActive);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_TRUE(platform::AudioListener::pause());
  platform::GameObject* photo = platform::GameObject::Find("VEXA_PhotoCamera");
  ASSERT_NE(photo, nullptr);
  EXPECT_NE(photo->GetComponent<platform::AudioListener>(), nullptr);
  EXPECT_EQ(photo->GetComponent<platform::Camera>()->fieldOfView(), 90.0f);  // clamped into [20, 90]
  EXPECT_EQ(photo->GetComponent<platform::Camera>()->farClipPlane(), Render().farClipPlane());
  EXPECT_FALSE(camera->gameObject().activeSelf());

  // Had the second entry saved the clock again, it would have stored this 0 and the exit would
  // leave the game frozen. Getting 0.7 back shows that the first saved value was kept.
  Time::SetTimeScale(0.0f);
  photo_->EnterPhotoMode();  // a second entry saves nothing new
  photo_->ExitPhotoMode();
  EXPECT_FALSE(VEXA_PhotoMode::IsActive);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.7f);
  EXPECT_FALSE(platform::AudioListener::pause());
  EXPECT_TRUE(camera->gameObject().activeSelf());
  // A scale set after the exit has to survive another exit; a repeated restore would bring 0.7
  // back.
  Time::SetTimeScale(0.3f);
  photo_->ExitPhotoMode();  // nothing more to give back
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.3f);
  rt().RunFrames(1);
  EXPECT_EQ(platform::GameObject::Find("VEXA_PhotoCamera"), nullptr);
}

TEST_F(PhotoModeTest, WithoutAPlayerVehicleOrACameraNothingChanges) {
  platform_test::LogCapture log;
  manager_->activePlayerVehicle = platform::Ref<VEXA_CarController>();
  photo_->EnterPhotoMode();
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, "VEXA_PhotoMode.EnterPhotoMode skipped: no active player vehicle."));
  // The vehicle goes back before the camera is taken away, so each refusal has a single cause and
  // its own message.
  manager_->activePlayerVehicle = platform::Ref<VEXA_CarController>(vehicle);
  manager_->activePlayerCamera = platform::Ref<VEXA_Camera>();
  photo_->EnterPhotoMode();
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, "VEXA_PhotoMode.EnterPhotoMode skipped: no camera found."));
  EXPECT_FALSE(VEXA_PhotoMode::IsActive);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(platform::GameObject::Find("VEXA_PhotoCamera"), nullptr);
}

TEST_F(PhotoModeTest, ACrashShotGivesTheClockBackBeforePhotoModeSavesIt) {
  auto* crash = platform::GameObject::Create("Crash")->AddComponent<VEXA_CrashCamera>();
  // The fixed step gets a known value before the crash shot starts, so the check after entry can
  // tell that it was given back.
  Time::SetFixedDeltaTime(0.02f);
  ASSERT_TRUE(crash->BeginSequence(vehicle, {0.0f, 1.0f, 2.25f}, {0.0f, 0.0f, -1.0f}));
  // Without a slowed clock here, the final check for a scale of 1 would prove nothing.
  ASSERT_LT(Time::timeScale(), 1.0f);
  photo_->EnterPhotoMode();
  EXPECT_FALSE(VEXA_CrashCamera::IsActive);
  EXPECT_FALSE(VEXA_CrashCamera::OwnsTimeNow);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
  // A new impact is refused while photo mode runs, so the crash camera cannot take the clock
  // again.
  EXPECT_EQ(crash->EvaluateImpact(vehicle, 50000.0f, {0.0f, 1.0f, 2.25f}, {0.0f, 0.0f, -1.0f}), false);
  photo_->ExitPhotoMode();
  // A scale of 1 shows that the crash shot ended before the clock was saved; in the opposite order
  // the slow scale would come back here.
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(PhotoModeTest, TheCamerasStayWithinTheirLimits) {
  photo_->EnterPhotoMode();
  // Orbit: the touch sticks push pitch and distance past their limits.
  photo_->touchLeftStick = {0.0f, -100.0f};
  // Negative stick values raise both pitch and distance, positive ones lower them. The limits can
  // be compared exactly because a clamped value is the limit itself.
  photo_->touchRightStick = {0.0f, -100.0f};
  rt().RunFrames(30);
  EXPECT_EQ(photo_->orbitPitch, 80.0f);
  EXPECT_EQ(photo_->distance, 20.0f);
  photo_->touchLeftStick = {0.0f, 100.0f};
  photo_->touchRightStick = {0.0f, 100.0f};
  rt().RunFrames(30);
  EXPECT_EQ(photo_->orbitPitch, -10.0f);
  EXPECT_EQ(photo_->distance, 2.5f);
  photo_->touchLeftStick = photo_->touchRightStick = {};

  // A camera 0.005 m above the orbit centre seeds 30 degrees and the shortest distance.
  PhotoCamera().SetPosition(vehicle->transform().position() + Vector3(0.0f, 1.005f, 0.0f));
  // Choosing Orbit again seeds the angles from where the camera stands. The orbit centre is 1 m
  // above the vehicle's position, so 1.005 leaves an offset of 0.005 m, too short to give a
  // direction: pitch becomes 30 instead of the upper limit, and distance rises to 2.5.
  photo_->SetCameraMode(PhotoMode::Orbit);
  EXPECT_NEAR(photo_->orbitPitch, 30.0f, 1e-3f);
  EXPECT_EQ(photo_->distance, 2.5f);

  // Auto-orbit turns on real time while the time scale is 0.
  photo_->SetCameraMode(PhotoMode::AutoOrbit);
  // Read after the mode switch, so only the turning done by the frames is measured.
  const float yaw = photo_->orbitYaw;
  rt().RunFrames(60);
  // Sixty frames add 20 degrees, a third of a degree each; a step based on scaled time would add
  // 0.
  EXPECT_NEAR(photo_->orbitYaw - yaw, 20.0f, 0.01f);

  // The free camera flies no further than 40 m from the vehicle.
  photo_->SetCameraMode(PhotoMode::FreeCam);
  photo_->touchLeftStick = {0.0f, 1.0f};
  photo_->touchElevation = 1.0f;
  // The stick and the elevation stay held for 1800 frames to press the camera against its limit.
  rt().RunFrames(60 * 30);
  EXPECT_LE((PhotoCamera().position() - vehicle->transform().position()).magnitude(), 40.0f + 1e-3f);

  photo_->SetFieldOfView(100.0f);
  EXPECT_EQ(photo_->photoCamComponent->fieldOfView(), 90.0f);
}

TEST_F(PhotoModeTest, TheModesCycleWithTheirNames) {
  // Cycling works without entering photo mode, and the third step wraps round to the first name.
  std::vector<std::string> names{photo_->CurrentModeName()};
  for (int i = 0; i < 3; ++i) {
    photo_->CyclePhotoCameraMode();
    names.push_back(photo_->CurrentModeName());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Orbit", "Free Cam", "Auto-Orbit", "Orbit"}));
}

TEST_F(PhotoModeTest, LosingThePlayerVehicleEndsPhotoModeInTheNextFrame) {
  Time::SetTimeScale(0.5f);
  photo_->EnterPhotoMode();
  platform::Destroy(&vehicle->gameObject());
  // Two frames leave room for the destruction to take effect and for photo mode to notice it;
  // nothing here calls ExitPhotoMode.
  rt().RunFrames(2);
  EXPECT_FALSE(VEXA_PhotoMode::IsActive);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
}

TEST_F(PhotoModeTest, ACaptureWithoutARendererReportsWhyAndReturnsNothing) {
  platform_test::LogCapture log;
  photo_->EnterPhotoMode();
  EXPECT_EQ(photo_->CapturePhoto(), "");
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, "no renderer is running"));
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, "VEXA_Photo_"));
  // The capturing message belongs to successful captures, so a failed one must not log it.
  EXPECT_FALSE(log.Contains(platform::LogKind::Log, "capturing screenshot"));
}

// A data folder given as a relative path is taken from the working folder
// when it is set, so a photo's path is absolute and the capture takes it.
TEST_F(PhotoModeTest, APhotoIsTakenWhenTheDataFolderWasGivenAsARelativePath) {
  // The working folder is shared by the whole process, so it is kept here and put back after each
  // change.
  const std::filesystem::path working = std::filesystem::current_path();
  const std::filesystem::path data = platform::Application::persistentDataPath();
  std::filesystem::current_path(data);
  // The path is set while the working folder is the data folder, which is then left. If it were
  // resolved only at capture time, the photo would land under the original working folder.
  platform::Application::SetPersistentDataPath("data/win");
  std::filesystem::current_path(working);
  std::vector<std::filesystem::path> drawn;
  // This callback takes the place of a renderer: it records the path and reports success without
  // writing a file.
  platform::ScreenCapture::SetImmediateCapture([&](const std::filesystem::path& path, int) {
    drawn.push_back(path);
    return platform::FileStatus::Success();
  });
  photo_->EnterPhotoMode();
  const std::string taken = photo_->CapturePhoto();
  // The callback holds a reference to the local list, so it is removed before an ASSERT can leave
  // the test.
  platform::ScreenCapture::SetImmediateCapture({});
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(taken, drawn[0].string());
  EXPECT_EQ(drawn[0].parent_path(), data / "data" / "win" / "Photos");
  // A relative path handed to the capture itself is taken from the working folder.
  platform::ScreenCapture::SetImmediateCapture([&](const std::filesystem::path& path, int) {
    drawn.push_back(path);
    return platform::FileStatus::Success();
  });
  std::filesystem::current_path(data);
  EXPECT_TRUE(platform::ScreenCapture::CaptureNow("shots/one.png"));
  std::filesystem::current_path(working);
  platform::ScreenCapture::SetImmediateCapture({});
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1], data / "shots" / "one.png");
}

// The width and height in a PNG file's header, or zeros.
std::pair<int, int> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof(header));
  // A missing file or one shorter than 24 bytes fails the read and gives zeros.
  if (!in) return {0, 0};
  // PNG stores its sizes as big-endian 32-bit numbers, the width at byte 16 and the height at byte
  // 20. The bytes 0, 0, 1, 64 give 256 + 64 = 320.
  auto be = [&](int at) { return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3]; };
  return {be(16), be(20)};
}

TEST_F(PhotoModeTest, GpuCapturesArePngsOfTwiceTheScreenSizeAndNeverReplaceEachOther) {
  platform::WindowOptions options;
  options.headless = true;
  options.width = 160;
  options.height = 120;
  auto& window = rt().AddService<platform::Window>(options);
  // A machine that cannot open a headless window skips the test instead of failing it.
  if (!window.Open()) GTEST_SKIP() << "no OpenGL context on this machine";
  rt().AddService<platform::GlRenderer>(window);
  photo_->EnterPhotoMode();
  rt().RunFrames(1);
  platform_test::LogCapture log;
  const std::string first = photo_->CapturePhoto();
  // No frame runs between the two captures, so their names must differ without one.
  const std::string second = photo_->CapturePhoto();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(PngSize(first), (std::pair{320, 240}));
  EXPECT_EQ(PngSize(second), (std::pair{320, 240}));
  EXPECT_EQ(log.Count(platform::LogKind::Log, "VEXA_PhotoMode: capturing screenshot to "), 2u);

  // A "Photos" that is a file cannot take the photo: a warning with the path and the reason.
  const std::filesystem::path photos = platform::Application::persistentDataPath() / "Photos";
  // The folder goes with both photos in it, which frees its name for a plain file.
  std::filesystem::remove_all(photos);
  // The temporary stream closes at the end of this statement, so the file is in place before the
  // capture.
  std::ofstream(photos) << "in the way";
  // The two earlier success messages must go, or the last check would find them.
  log.Clear();
  EXPECT_EQ(photo_->CapturePhoto(), "");
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, (photos / "VEXA_Photo_").string()));
  EXPECT_FALSE(log.Contains(platform::LogKind::Log, "capturing screenshot"));
}

}  // namespace
}  // namespace QuorvaneGames
