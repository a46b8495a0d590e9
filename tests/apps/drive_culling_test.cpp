// The Drive scene run with every frame drawn and with none drawn (so the
// cars' picture-only work is all skipped): every body, the player camera and
// the listener on it, and every sound source end bit for bit the same.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_scene.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/visibility.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/runtime_fixture.h"

namespace apps_test {
namespace {

using platform::Quaternion;
using platform::Vector3;

// Both overloads append to one flat list, 3 floats for a vector and 4 for a rotation. The list
// carries no labels, so two runs can be compared only if they append in the same order.
void Put(std::vector<float>& out, Vector3 v) { out.insert(out.end(), {v.x, v.y, v.z}); }
void Put(std::vector<float>& out, Quaternion q) { out.insert(out.end(), {q.x, q.y, q.z, q.w}); }

// What the simulation and the sound hold after `frames` frames of the Drive
// scene with the player's car driving off in a curve.
std::vector<float> DriveDrawnOrNot(platform::FrameDrawing drawing, int frames, int& drawnCars) {
  // Plain floats, so the result stays valid after the runtime and its objects end with this
  // function.
  std::vector<float> state;
  platform::Runtime runtime;
  platform::Screen::SetSize(1280, 720);
  // Set before the scene loads, so that the two start-up frames already run in the chosen mode.
  platform::Visibility::SetFrameDrawing(drawing);
  demo_app::DemoContent content;
  platform::SceneManager::RegisterScene("Drive", "Scenes/Drive",
                                        [&content](platform::Scene&) { demo_app::BuildDriveScene(content); });
  platform::SceneManager::LoadScene("Drive");
  runtime.RunFrames(2);
  auto* manager = platform::FindObjectOfType<QuorvaneGames::VEXA_SceneManager>();
  QuorvaneGames::VEXA_CarController* player = manager->activePlayerVehicle.get();
  // Fixed inputs in place of a device give both runs the same drive: throttle 0.7 and steering 0.4
  // throughout.
  auto record = std::make_shared<QuorvaneGames::VEXA_Inputs>();
  record->throttleInput = 0.7f;
  record->steerInput = 0.4f;
  player->Inputs()->OverrideInputs(record);
  runtime.RunFrames(frames);
  // Tells the caller whether the drawing mode took effect; it is kept out of the state, where it
  // would differ by design.
  drawnCars = 0;
  for (QuorvaneGames::VEXA_CarController* car : platform::FindObjectsOfType<QuorvaneGames::VEXA_CarController>()) {
    drawnCars += car->View().Drawn(*car) ? 1 : 0;
  }
  // Each body adds 13 floats: position 3, rotation 4, velocity 3 and angular velocity 3.
  for (const platform::Rigidbody* body : platform::FindObjectsOfType<platform::Rigidbody>()) {
    Put(state, body->position());
    Put(state, body->rotation());
    Put(state, body->velocity());
    Put(state, body->angularVelocity());
  }
  const platform::Camera* camera = platform::Camera::main();
  // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this function has
  // to return one. The check for null below then guards the reads.
  EXPECT_NE(camera, nullptr);
  if (camera != nullptr) {
    Put(state, camera->transform().position());
    Put(state, camera->transform().rotation());
  }
  for (const platform::AudioListener* listener : platform::FindObjectsOfType<platform::AudioListener>()) {
    Put(state, listener->transform().position());
    Put(state, listener->transform().rotation());
  }
  for (const platform::AudioSource* source : platform::FindObjectsOfType<platform::AudioSource>()) {
    Put(state, source->transform().position());
    // The play position shows whether a sound ran on equally far in both runs, even where its
    // volume is 0.
    state.insert(state.end(), {source->volume, source->pitch, static_cast<float>(source->timeSamples()),
                               source->isPlaying() ? 1.0f : 0.0f});
  }
  return state;
}

class DriveCullingTest : public platform_test::RuntimeTest {
 protected:
  DriveCullingTest() { runtime_.reset(); }  // each run makes its own runtime
};

TEST_F(DriveCullingTest, BodiesCameraAndSoundDoNotDependOnWhatIsDrawn) {
  int drawn = 0, undrawn = 0;
  const std::vector<float> seen = DriveDrawnOrNot(platform::FrameDrawing::EveryFrame, 150, drawn);
  const std::vector<float> unseen = DriveDrawnOrNot(platform::FrameDrawing::Never, 150, undrawn);
  // Guards against an empty comparison: if the first run had drawn no car either, equal states
  // would prove nothing.
  EXPECT_GE(drawn, 1) << "the player camera draws the player's car";
  EXPECT_EQ(undrawn, 0);
  // Stops the test on a different count of objects, because the loop below indexes both lists by
  // the length of the first.
  ASSERT_EQ(seen.size(), unseen.size());
  // Walks to the first float whose bits differ; it reaches the size when there is none.
  std::size_t first = 0;
  while (first < seen.size() && std::memcmp(&seen[first], &unseen[first], sizeof(float)) == 0) ++first;
  // The message is evaluated only when the check fails, so `first` is then a valid index; on
  // success it equals the size and the two elements are not read.
  EXPECT_EQ(first, seen.size()) << "the first value that differs: " << seen[first] << " against " << unseen[first];
}

}  // namespace
}  // namespace apps_test
