#pragma once
// VEXA_VehicleView: whether a camera draws a vehicle in the frame in
// progress, for the vehicle's picture-only work: wheel model placement, tire
// deformation, wheel blur, calipers and the in-car dashboard. The answer is
// worked out once a frame, at the first ask, and every later ask in that
// frame gets the same one, so that work skips together; when a camera turns
// onto the vehicle later in the frame, the skipped work catches up together
// before the frame is drawn, in the order it was skipped (the wheel models
// are placed before the tyres, blur and calipers that follow them), through
// platform::Visibility. Physics, sound and anything the simulation reads
// never ask.
//
// The vehicle's box is its drawn shape (platform::DrawnShape: the union of
// its mesh and skinned-mesh renderers' boxes, inactive ones too, in the
// root's frame) with each wheel's reach added, grown by kMargin on every
// side, and measured again every kRemeasureFrames frames; its layers are the
// root's and those renderers' layers.
//
// The vehicle's frame modules may ask from inside its unit of work, on a
// worker: the answer reads only the vehicle's own state and the camera views
// the runtime has made current before the stretch, and the catch-ups a skip
// leaves are kept on the view and handed to Visibility on the main thread at
// the end of the stretch, in the order they were left.

#include <cstdint>
#include <vector>

#include "vexa/platform/math/bounds.h"
#include "vexa/platform/render/drawn_shape.h"
#include "vexa/platform/render/visibility.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Component;
struct Matrix4x4;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_WheelCollider;

class VEXA_VehicleView {
 public:
  static constexpr float kMargin = platform::DrawnShape::kMargin;  // m added on every side of the measured box
  static constexpr int kRemeasureFrames = platform::DrawnShape::kRemeasureFrames;  // frames between two measurements

  // Room for a frame's skipped parts of a dressed car (its wheels, tyres,
  // calipers, blur and dashboard), so that skipping inside a unit allocates
  // nothing in a frame.
  VEXA_VehicleView() { pending_.reserve(16); }

  // True when nothing draws `car` this frame: the caller skips its
  // picture-only work and `catchUp(owner, part)` runs before the frame is
  // drawn should a camera turn onto the car after all. False without a car.
  static bool Skips(VEXA_CarController* car, platform::Component& owner, int part,
                    platform::Visibility::CatchUp catchUp);

  // Places the wheel models whose placement was skipped, now: for whoever
  // measures the vehicle's drawn shape for more than a picture (the player
  // camera frames the car by its renderers' box, and the listener rides on
  // the camera).
  static void PlaceWheelModels(const std::vector<platform::Ref<VEXA_WheelCollider>>& wheels);

  // This frame's answer for `car`, worked out at the first ask of the frame.
  bool Drawn(VEXA_CarController& car);
  // The box and layers the answer was worked out for.
  const platform::Bounds& worldBounds() const { return shape_.worldBounds(); }
  std::uint32_t layers() const { return shape_.layers(); }

 private:
  // Adds each wheel's reach, wherever its model hangs, to the measured shape.
  static void AddWheelReach(void* car, const platform::Matrix4x4& toLocal, platform::DrawnShape& shape);
  // Main thread: hands the catch-ups left inside the unit to Visibility.
  static void HandOverCatchUps(VEXA_CarController& car);

  struct PendingCatchUp {
    platform::Ref<platform::Component> owner;
    int part;
    platform::Visibility::CatchUp catchUp;
  };

  platform::DrawnShape shape_;
  std::vector<PendingCatchUp> pending_;  // left inside the unit; keeps its storage
};

}  // namespace QuorvaneGames
