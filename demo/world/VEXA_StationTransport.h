#pragma once
// The move shared by the teleporter and the transport trigger: the vehicle
// whose body collider (not a trigger) entered a station's volume goes to a
// target pose, with its connected trailer.

namespace platform {
class Behaviour;
class Collider;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

// Moves the vehicle of `other` to `target` (its rotation unless
// `keepRotation`, then the vehicle's own), stopping it when `resetVelocity`.
// Trigger colliders and colliders of no vehicle are ignored; without a
// target nothing moves and a warning names the station and the vehicle.
void VEXA_TransportEnteringVehicle(const platform::Behaviour& station, platform::Collider& other,
                                   const platform::Transform* target, bool keepRotation, bool resetVelocity);

}  // namespace QuorvaneGames
