// What the wheel does to the world around it: skid marks, tire temperature
// and the skid sound inside its per-step pass; deflation, detachment and
// repair for damage and game code; and the per-frame pose of the wheel model,
// placed only when a camera draws the vehicle.

#include <cmath>

#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_GetBounds.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_AudioSource.h"
#include "vexa/effects/VEXA_SkidmarksManager.h"
#include "vexa/effects/VEXA_TireDeformation.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/mesh_collider.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/runtime/unit_work.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/wheels/models/VEXA_WheelSolverMath.h"

namespace QuorvaneGames {

namespace {

constexpr float kPi = platform::Mathf::PI;

// A T on the object, else on its first direct child carrying one, or nullptr.
template <class T>
T* OnObjectOrChildren(const platform::GameObject& object) {
  if (T* found = object.GetComponent<T>()) return found;
  return object.GetComponentInDirectChildren<T>();
}

// The given layer goes to the object and its whole subtree, depth first. DetachWheel calls it on
// the collider holder, so the rest of the debris keeps its own layers.
void SetLayerRecursively(platform::GameObject& object, int layer) {
  object.SetLayer(layer);
  const platform::Transform& t = object.transform();
  for (int i = 0; i < t.childCount(); ++i) SetLayerRecursively(t.GetChild(i)->gameObject(), layer);
}

// Moves `value` toward `target` by the share k.
float Toward(float value, float target, float k) { return value + (target - value) * k; }

}  // namespace

// ---- Per-step effects ----

void VEXA_WheelCollider::SkidMarks() {
  const VEXA_GroundMaterials* table = Surfaces();
  // The range check guards the table lookup below. Leaving here does not touch lastSkidmark.
  if (!drawSkid || table == nullptr || groundIndex < 0 || groundIndex >= static_cast<int>(table->frictions.size()))
    return;
  const auto& s = table->frictions[static_cast<std::size_t>(groundIndex)];
  VEXA_CarController* vehicle = CarController();
  platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  const platform::Vector3 velocity = body != nullptr ? body->velocity() : platform::Vector3::zero();
  const float slip = TotalSlip();
  // The mark is placed where the contact point will be one physics step later. At 20 m/s with a
  // 0.02 s step, that is 0.4 m along the direction of travel.
  const platform::Vector3 p = wheelHit.point + velocity * platform::Time::fixedDeltaTime();
  // Slip must exceed the surface's own threshold, and the vehicle must be moving. Near-zero
  // normals and points count as missing contact data, and a mark within 0.1 units of the world
  // origin is rejected too.
  const bool draw = slip > s.slip && velocity.magnitude() > 0.1f && isGrounded &&
                    wheelHit.normal.sqrMagnitude() >= 1e-10f && wheelHit.point.sqrMagnitude() >= 1e-10f &&
                    p.sqrMagnitude() >= 1e-10f && p.magnitude() >= 0.1f;
  if (!draw) {
    // An index of -1 leaves the next mark with no earlier section to link to, so a new skid does
    // not join the previous one across the gap.
    lastSkidmark = -1;
    return;
  }
  // A change of surface also breaks the strip, so one run of linked sections keeps a single ground
  // index.
  if (groundIndex != lastSkidmarkGroundIndex) {
    lastSkidmarkGroundIndex = groundIndex;
    lastSkidmark = -1;
  }
  // The manager is shared by every vehicle: the section reaches it on the
  // main thread, the wheels in their units' order, so it sees the same
  // sequence on any worker count. The link to the next section is there
  // before this wheel's next step.
  pendingSkidMark_.get() = {p, wheelHit.normal, slip - s.slip, width, groundIndex};
  // The callback receives just the wheel. The mark's data travels in pendingSkidMark_, which must
  // therefore be filled before this call.
  platform::UnitWork::OnMainThreadFor(*this, [](VEXA_WheelCollider& wheel) { wheel.AddPendingSkidMark(); });
}

// Runs as the deferred half of SkidMarks. It passes the previous section's index and stores the
// returned one as the link for the next mark. Without a manager, the link stays as it was.
void VEXA_WheelCollider::AddPendingSkidMark() {
  const PendingSkidMark& mark = pendingSkidMark_.get();
  if (VEXA_SkidmarksManager* marks = cachedSkidmarksManager.get())
    lastSkidmark = marks->AddSkidMark(mark.position, mark.normal, mark.intensity, mark.width, lastSkidmark,
                                      mark.groundIndex);
}

// Heating needs a skid and grows with the sum of both slip magnitudes, while cooling applies on
// each call, skidding or not. A skid therefore warms the tire just when its slip sum times the
// increase rate exceeds the decrease rate.
void VEXA_WheelCollider::WheelTemp() {
  const float dt = platform::Time::fixedDeltaTime();
  float t = totalWheelTemp;
  if (isSkidding) t += dt * WHEEL_TEMPERATURE_INCREASE_RATE * (std::fabs(ForwardSlip()) + std::fabs(SidewaysSlip()));
  t -= dt * WHEEL_TEMPERATURE_DECREASE_RATE;
  totalWheelTemp = platform::Mathf::Clamp(t, MIN_WHEEL_TEMPERATURE, MAX_WHEEL_TEMPERATURE);
}

void VEXA_WheelCollider::Audio() {
  const VEXA_GroundMaterials* table = Surfaces();
  if (table == nullptr || groundIndex < 0 || groundIndex >= static_cast<int>(table->frictions.size())) return;
  const float dt = platform::Time::fixedDeltaTime();
  // Share of the remaining distance that volume and pitch cover per step. A 0.02 s step gives 0.2,
  // so a volume of 1 fading to 0 goes 0.8, 0.64, 0.512. The clamp stops steps longer than 0.1 s
  // from overshooting the target.
  const float k = platform::Mathf::Clamp01(dt * 10.0f);
  if (platform::AudioSource* sound = skidAudioSource.get()) {
    const auto& s = table->frictions[static_cast<std::size_t>(groundIndex)];
    const float slip = TotalSlip();
    // Shared by the low-slip and low-speed cases. Clearing the surface index makes the next skid
    // start its pitch filter afresh, and the snap to zero is needed because a proportional fade
    // approaches silence without reaching it.
    auto fade = [&] {
      skidPitchSurfaceIndex = -1;
      sound->volume = Toward(sound->volume, 0.0f, k);
      sound->pitch = Toward(sound->pitch, 1.0f, k);
      if (sound->volume < SKID_VOLUME_THRESHOLD) sound->volume = 0.0f;
    };
    if (slip <= s.slip) {
      fade();
      // Starting and stopping a voice is the mixer's: on the main thread.
      if (sound->volume <= MIN_AUDIO_VOLUME_TO_STOP && sound->isPlaying())
        platform::UnitWork::OnMainThreadFor(*sound, [](platform::AudioSource& source) { source.Stop(); });
    } else {
      skidClip = s.groundSound;
      skidVolume = s.volume;
      // A new clip also invalidates the pitch filter, whose history belongs to the previous sound.
      if (sound->clip != skidClip) {
        sound->clip = skidClip;
        skidPitchSurfaceIndex = -1;
      }
      if (!sound->isPlaying()) {
        skidPitchSurfaceIndex = -1;
        // A disabled or inactive source is not asked to play, but its volume and pitch are still
        // updated below.
        if (sound->isActiveAndEnabled())
          platform::UnitWork::OnMainThreadFor(*sound, [](platform::AudioSource& source) { source.Play(); });
      }
      VEXA_CarController* vehicle = CarController();
      const platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
      const float speed = body != nullptr ? body->velocity().magnitude() : 0.0f;
      // A wheel can slip while the vehicle barely moves. The sound then fades, although slip is
      // above the threshold.
      if (speed <= 0.1f) {
        fade();
      } else {
        // A zero or negative range in the surface data would break the division below, so the
        // fallback constant replaces it.
        const float range = s.volumeSlipRange > 0.0f ? s.volumeSlipRange : SKID_VOLUME_SLIP_RANGE_FALLBACK;
        // Slip above the threshold, in units of the range. With a threshold of 0.25 and a range of
        // 0.5, slip 0.5 gives x = 0.5 and e = 0.5, while slip 1.25 gives x = 2 and e = 1. Volume
        // uses the clamped e; the pitch filter uses x up to 2, so it still reacts once volume is
        // at its peak.
        const float x = (slip - s.slip) / range;
        const float e = platform::Mathf::Clamp01(x);
        float pitch = 0.0f;
        if (!s.dynamicSkidPitch) {
          pitch = SKID_PITCH_MIN + (1.0f - SKID_PITCH_MIN) * e;
          skidPitchSurfaceIndex = -1;
        } else {
          // Sorting the two pitches first lets the surface data give them in either order. Both
          // are then held between 0.1 and 3.
          const float lo = platform::Mathf::Clamp(std::fmin(s.minimumSkidPitch, s.maximumSkidPitch), 0.1f, 3.0f);
          const float hi = platform::Mathf::Clamp(std::fmax(s.minimumSkidPitch, s.maximumSkidPitch), 0.1f, 3.0f);
          const float y = std::fmin(x, 2.0f);
          // The first step on a surface seeds the filter with the current slip. The difference d
          // is then 0, and old history causes no pitch jump.
          if (groundIndex != skidPitchSurfaceIndex) {
            filteredSkidPitchSlip = y;
            skidPitchSurfaceIndex = groundIndex;
          }
          const float c = platform::Mathf::Clamp(s.maximumSkidPitchChange, 0.0f, 0.5f);
          // Pitch reacts to how far slip is from its own slow average, so a sudden change bends it
          // briefly and steady slip does not. With an average of 0.5, y = 0.8, response 0.5 and c
          // = 0.1, d is 0.3 and o is capped from 0.15 to 0.1. A 0.02 s step then moves the average
          // to 0.536. The difference has to be taken before the average moves.
          const float d = y - filteredSkidPitchSlip;
          const float o = platform::Mathf::Clamp(d * std::fmax(0.0f, s.skidPitchResponse), -c, c);
          filteredSkidPitchSlip += d * platform::Mathf::Clamp01(dt * 6.0f);
          // The bend may go below the range by two thirds of c and above it by the full c. With lo
          // 0.8, hi 1.2 and c 0.15, pitch stays between 0.7 and 1.35.
          pitch = platform::Mathf::Clamp(o + lo + (hi - lo) * e, std::fmax(0.1f, lo - c * 2.0f / 3.0f),
                                         std::fmin(3.0f, hi + c));
        }
        const float volume = e * skidVolume;
        sound->volume = Toward(sound->volume, volume, k);
        sound->pitch = Toward(sound->pitch, pitch, k);
        // The snap to silence requires a silent target. Otherwise a sound fading in from zero
        // could be reset on each step and stay mute.
        if (volume <= 0.0f && sound->volume < SKID_VOLUME_THRESHOLD) sound->volume = 0.0f;
      }
    }
  }
  // Change in contact force since the last time this point was reached. It sits outside the audio
  // source check, so it is updated without a skid sound as well. oldForce must be overwritten
  // second.
  bumpForce = wheelHit.force - oldForce;
  oldForce = wheelHit.force;
}

void VEXA_WheelCollider::CreateAudioSource() {
  // An existing source is kept, so repeated calls do not create a second one.
  if (skidAudioSource) return;
  VEXA_CarController* vehicle = CarController();
  if (vehicle == nullptr) return;
  VEXA_Audio* audio = vehicle->Audio().get();
  // Without an audio component, the base priority of 160 is used directly and no mixer group is
  // assigned.
  const int priority = audio != nullptr ? audio->EffectivePriority(160) : 160;
  platform::AudioMixerGroup* group = nullptr;
  if (audio != nullptr && audio->audioMixer != nullptr)
    group = VEXA_Audio::GroupFor(audio->audioMixer, VEXA_AudioCategory::Tires);
  skidAudioSource =
      VEXA_AudioSource::NewAudioSource(group, vehicle->gameObject(), "Skid Sound AudioSource", SKID_AUDIO_MIN_DISTANCE,
                                       SKID_AUDIO_MAX_DISTANCE, 0.0f, nullptr, true, true, false, priority);
  platform::AudioSource* sound = skidAudioSource.get();
  if (sound == nullptr) return;
  if (audio != nullptr) {
    platform::Component* audioComponent = audio;
    platform::Transform& holder = audioComponent->transform();
    // The source goes under the first child of the audio component's object, or under that object
    // itself when it has no children.
    sound->transform().SetParent(holder.childCount() > 0 ? holder.GetChild(0) : &holder, true);
  }
}

// ---- Deflation ----

void VEXA_WheelCollider::SetDeflatedQuietly(bool flat) {
  // Changes state and radius without the push, vehicle notification or damage mark that Deflate
  // and Inflate add around it. A call that would not change the state does nothing.
  if (!IsLive() || deflated == flat) return;
  deflated = flat;
  if (flat) {
    deflationT = 1.0f;
    // A defRadius of -1 means that no inflated radius is stored. Saving it just in that case keeps
    // an already reduced radius from being taken as the full one. A radius of 0.35 with a
    // multiplier of 0.8 becomes 0.28, and 0.35 is kept for Inflate.
    if (defRadius == -1.0f) defRadius = WheelSettings().radius;
    WriteRadius(defRadius * deflatedRadiusMultiplier);
  } else {
    deflationT = 0.0f;
    if (defRadius != -1.0f) WriteRadius(defRadius);
    // Clearing the stored value lets the next deflation pick up whatever radius is set by then.
    defRadius = -1.0f;
  }
}

void VEXA_WheelCollider::Deflate() {
  if (!IsLive() || deflated) return;
  SetDeflatedQuietly(true);
  VEXA_CarController* vehicle = CarController();
  if (vehicle == nullptr) return;
  if (platform::Rigidbody* body = vehicle->Rigid().get()) {
    // A random sideways kick of up to 25 in either direction, applied at the wheel so that it can
    // also turn the body. Acceleration mode makes it independent of the vehicle's mass.
    const float kick = 25.0f * platform::Random::Range(-1.0f, 1.0f);
    body->AddForceAtPosition(transform().right() * kick, transform().position(), platform::ForceMode::Acceleration);
    vehicle->OnWheelDeflated();
  }
  if (VEXA_Damage* damage = vehicle->Damage().get()) damage->MarkDamaged();
}

void VEXA_WheelCollider::Deflate(float duration) {
  if (!IsLive() || deflated) return;
  // Zero or negative durations take the instant path, which also keeps the routine from dividing
  // by zero. The timed path applies no sideways kick.
  if (duration <= 0.0f) {
    Deflate();
    return;
  }
  deflateRoutine_.get() = StartCoroutine(DeflateRoutine(duration));
}

platform::Coroutine VEXA_WheelCollider::DeflateRoutine(float duration) {
  // Set before the radius starts to shrink, so further Deflate calls return early. The flag also
  // serves as the cancel signal: Inflate clears it and the loop below ends.
  deflated = true;
  deflationT = 0.0f;
  if (defRadius == -1.0f) defRadius = WheelSettings().radius;
  if (VEXA_CarController* vehicle = CarController()) {
    vehicle->OnWheelDeflated();
    if (VEXA_Damage* damage = vehicle->Damage().get()) damage->MarkDamaged();
  }
  float t = 0.0f;
  while (t < duration && deflated && IsLive()) {
    t += platform::Time::deltaTime();
    // The clamp keeps the last frame from shrinking the tire past its final radius. From 0.4 with
    // a multiplier of 0.75, half the duration gives 0.35 and the end gives 0.3.
    const float a = platform::Mathf::Clamp01(t / duration);
    deflationT = a;
    WriteRadius(defRadius + (defRadius * deflatedRadiusMultiplier - defRadius) * a);
    co_await platform::NextFrame{};
  }
  // The loop also ends when the wheel is inflated or stops being live. Without this second check,
  // the flat radius would overwrite the one Inflate has just restored.
  if (deflated && IsLive()) {
    deflationT = 1.0f;
    WriteRadius(defRadius * deflatedRadiusMultiplier);
  }
}

void VEXA_WheelCollider::Inflate() {
  if (!IsLive() || !deflated) return;
  SetDeflatedQuietly(false);
  if (VEXA_CarController* vehicle = CarController()) vehicle->OnWheelInflated();
}

// ---- Detachment and repair ----

int VEXA_WheelCollider::PruneDetachedDebris() {
  // References to destroyed objects test false and are dropped. The return value is the number of
  // pieces still present.
  std::erase_if(detachedDebris, [](const platform::Ref<platform::GameObject>& debris) { return !debris; });
  return static_cast<int>(detachedDebris.size());
}

void VEXA_WheelCollider::DetachWheel() {
  EnsureModelPlaced();  // the debris starts where the wheel is drawn
  platform::Transform* model = wheelModel.get();
  // A hidden model counts as already detached, so a repeated call does not spawn a second piece of
  // debris.
  if (!IsLive() || model == nullptr || !model->gameObject().activeSelf()) return;
  // The copy is taken while the model is still visible and in its drawn pose. A null parent lets
  // it move independently of the vehicle.
  platform::GameObject* clone =
      platform::Instantiate(model->gameObject(), model->position(), model->rotation(), nullptr);
  if (clone == nullptr) return;
  if (VEXA_CarController* vehicle = CarController()) {
    // The axle manager's tire deformation, else one on the vehicle's object or its children.
    VEXA_TireDeformation* deformation = nullptr;
    if (VEXA_Axles* axles = vehicle->AxleManager().get()) deformation = axles->TireDeformation().get();
    if (deformation == nullptr) deformation = OnObjectOrChildren<VEXA_TireDeformation>(vehicle->gameObject());
    if (deformation != nullptr) deformation->PrepareDetachedWheel(clone);
  }
  clone->SetActive(true);
  // A body already on the model is reused, since the copy brings it along.
  if (clone->GetComponent<platform::Rigidbody>() == nullptr) clone->AddComponent<platform::Rigidbody>();
  // Pruning before each addition keeps references to destroyed debris from piling up in the list.
  PruneDetachedDebris();
  detachedDebris.push_back(platform::Ref<platform::GameObject>(clone));

  platform::GameObject* holder = platform::GameObject::Create("MeshCollider", &clone->transform());
  holder->transform().SetLocalPositionAndRotation(platform::Vector3::zero(), platform::Quaternion::identity());
  // This replaces the zero position set just above, while the identity local rotation stays. The
  // center is measured over the whole copy.
  holder->transform().SetPosition(VEXA_GetBounds::GetBoundsCenter(clone->transform()));
  auto* collider = holder->AddComponent<platform::MeshCollider>();
  if (platform::MeshFilter* biggest = VEXA_GetBounds::GetBiggestMesh(clone->transform())) {
    collider->SetSharedMesh(biggest->sharedMesh());
    // Mesh colliders on a dynamic rigidbody have to be convex to collide as moving objects.
    collider->SetConvex(true);
  }
  if (const VEXA_Settings* stored = VEXA_Settings::Instance()) {
    const int layer = platform::LayerMask::NameToLayer(stored->VEXADetachablePartLayer);
    // A negative index means that the layer name is unknown, in which case the holder keeps its
    // current layer.
    if (layer >= 0) SetLayerRecursively(*holder, layer);
  }

  PrepareSettingsForWrite();
  storageInitialized = true;
  solverLive = false;
  // Hidden after the copy was made, since the copy is built from this object. OnRepair shows it
  // again.
  model->gameObject().SetActive(false);
  solverResetRequested = true;
  // Reset here and again in OnRepair, so values from before the detachment do not carry over to
  // the repaired wheel.
  absBrakeFraction = 1.0f;
  tcsDriveFraction = 1.0f;
}

void VEXA_WheelCollider::OnRepair() {
  // Undoes DetachWheel on this wheel. The debris it left in the world is not touched.
  if (IsLive()) return;
  PrepareSettingsForWrite();
  storageInitialized = true;
  solverLive = true;
  solverResetRequested = true;
  absBrakeFraction = 1.0f;
  tcsDriveFraction = 1.0f;
  if (platform::Transform* model = wheelModel.get()) model->gameObject().SetActive(true);
  // Comes last because Inflate does nothing on a wheel that is not live. It also returns at once
  // if the tire was not flat.
  Inflate();
}

// ---- Visual pose ----

VEXA_WheelAlignmentInput VEXA_WheelCollider::GetAlignmentInput() const {
  VEXA_WheelAlignmentInput input;
  input.enabled = physicalAlignment;
  input.camberDeg = camber;
  input.casterDeg = caster;
  input.toeDeg = toe;
  input.camberGain = camberGain;
  input.camberStiffness = camberStiffness;
  // Mirrors the angles between the sides, so one set of settings serves both: -1 on the left, 1 on
  // the right.
  input.side = IsLeftSide() ? -1.0f : 1.0f;
  return input;
}

platform::Quaternion VEXA_WheelCollider::GetAlignmentRotation() const {
  const platform::Quaternion world = transform().rotation();
  // A published alignment takes precedence. Otherwise the rotation is rebuilt from the settings
  // and the current steer angle.
  if (published.hasAlignment) return world * published.alignmentRotationLocal;
  const VEXA_WheelAlignmentInput input = GetAlignmentInput();
  const VEXA_WheelSettings s = WheelSettings();
  const float c = VEXA_WheelAlignment::CamberAtCompression(camber, camberGain, 0.0f,
                                                           s.suspensionDistance * s.targetPosition);
  const float steer = VEXA_WheelAlignment::ToeSteer(solverSteerDeg * platform::Mathf::Deg2Rad, toe, input.side);
  platform::Vector3 f;
  platform::Vector3 r;
  VEXA_WheelAlignment::Axes(f, r, platform::Vector3::up(), platform::Vector3::forward(), steer, input.side * c,
                            caster);
  // Forward cross right yields up in this axis convention: (0,0,1) and (1,0,0) give (0,1,0).
  return world * platform::Quaternion::LookRotation(f, platform::Vector3::Cross(f, r));
}

// The hub is stored in local space, so the result follows the wheel's transform even when it has
// moved since the hub was published.
platform::Vector3 VEXA_WheelCollider::WheelPosition() const { return transform().TransformPoint(published.hubLocal); }

// Gives the pose without the visual extras that PlaceModel adds, such as side offset, damage and
// wobble. Its spin is the published angle, not the per-frame wheelRotation used for the model.
void VEXA_WheelCollider::GetWheelPose(platform::Vector3& position, platform::Quaternion& rotation) const {
  position = WheelPosition();
  const platform::Quaternion base =
      physicalAlignment ? GetAlignmentRotation()
                        : transform().rotation() * platform::Quaternion::AngleAxis(solverSteerDeg, platform::Vector3::up());
  // Spin is multiplied on the right, so it turns about the axle after steer and alignment have
  // tilted it.
  rotation = base * platform::Quaternion::AngleAxis(published.spinAngleDeg, platform::Vector3::right());
}

platform::Quaternion VEXA_WheelCollider::ApplyDamageWobble(platform::Quaternion rotation) const {
  // A dot product near 1 means practically no damage rotation, so the extra work is skipped.
  if (platform::Quaternion::Dot(visualDamageRotation, platform::Quaternion::identity()) <= 0.999999f) {
    const platform::Transform* parent = transform().parent();
    const platform::Quaternion p = parent != nullptr ? parent->rotation() : platform::Quaternion::identity();
    // Wrapping the damage rotation in p and its inverse applies it about the parent's axes instead
    // of the world's, so the bend stays fixed to the vehicle as it turns.
    rotation = p * visualDamageRotation * platform::Quaternion::Inverse(p) * rotation;
  }
  // The tilt swings once per wheel turn. With a wobble of 4 degrees it is +4 at 90 degrees of
  // spin, 0 at 180 and -4 at 270.
  if (damageWobble > 0.0f)
    rotation = platform::Quaternion::AngleAxis(damageWobble * std::sin(wheelRotation * kPi / 180.0f),
                                               transform().forward()) *
               rotation;
  return rotation;
}

platform::Vector3 VEXA_WheelCollider::ClosestPointOnWheelBounds(platform::Vector3 position) const {
  return VEXA_WheelSolverMath::ClosestPointOnWheelBounds(position, published.hub, transform().rotation(),
                                                         solverSteerDeg,
                                                         WheelSettings().radius * std::fabs(transform().lossyScale().y),
                                                         width);
}

void VEXA_WheelCollider::AlignWheel() {
  // The bounds below are read from the model, so a skipped placement has to be made up first.
  EnsureModelPlaced();
  platform::Transform* model = wheelModel.get();
  if (!IsLive() || model == nullptr) return;
  const float travel = platform::Mathf::Clamp(WheelSettings().suspensionDistance, 0.001f, 1.0f);
  // The wheel sits half its suspension travel above the model's center: a travel of 0.2 puts it
  // 0.1 higher.
  const platform::Vector3 target = VEXA_GetBounds::GetBoundsCenter(*model) + transform().up() * travel * 0.5f;
  // Differences below the tolerance are not written, so an aligned wheel is left alone.
  if ((target - transform().position()).magnitude() >= 0.001f) transform().SetPosition(target);
  const float scaleY = transform().lossyScale().y;
  // The scale is a divisor below, so zero and NaN have to be ruled out.
  if (scaleY == 0.0f || std::isnan(scaleY)) return;
  // Converts the world-space extent into the wheel's own scale. An extent of 0.7 at scale 2 gives
  // a radius of 0.35.
  const float extent = VEXA_GetBounds::MaxBoundsExtent(*model) / std::fabs(scaleY);
  if (std::fabs(WheelSettings().radius - extent) >= 0.0005f) WriteRadius(extent);
}

void VEXA_WheelCollider::Update() {
  if (alignWheels) WheelAlign();
}

void VEXA_WheelCollider::WheelAlign() {
  platform::Transform* model = wheelModel.get();
  if (model == nullptr) return;
  const bool live = IsLive();
  if (model->gameObject().activeSelf() != live) model->gameObject().SetActive(live);
  if (!live) return;

  // The angle advances before the visibility test, so a wheel whose placement was skipped has the
  // right spin when it is next drawn.
  float spin = wheelRotation + WheelRPM() * RPM_TO_DEGREES_MULTIPLIER * platform::Time::deltaTime();
  spin = std::fmod(spin, 360.0f);
  // The angle feeds its own next value, so a single NaN or infinity would persist. Falling back to
  // 0 lets it recover.
  wheelRotation = std::isfinite(spin) ? spin : 0.0f;

  // A model with colliders is placed on each pass because physics depends on its position, not
  // just the camera. For others, the view may skip the work and is given CatchUpModel to make it
  // up.
  if (!ModelHasColliders(*model) && VEXA_VehicleView::Skips(CarController(), *this, 0, &CatchUpModel)) {
    *modelPlacementSkipped_ = true;
    return;
  }
  PlaceModel();
}

void VEXA_WheelCollider::EnsureModelPlaced() {
  // Costs just a flag test when the model is up to date, so code that reads the model's pose can
  // call it freely.
  if (*modelPlacementSkipped_) PlaceModel();
}

void VEXA_WheelCollider::CatchUpModel(platform::Component& owner, int /*part*/) {
  // The cast relies on WheelAlign having registered the callback together with this wheel as its
  // owner.
  static_cast<VEXA_WheelCollider&>(owner).EnsureModelPlaced();
}

bool VEXA_WheelCollider::ModelHasColliders(const platform::Transform& model) {
  ModelColliders& cache = *modelColliders_;
  // The search through the children runs once per model and is repeated when a different model is
  // assigned. Colliders added to or removed from the same model later do not change the cached
  // answer.
  if (cache.model.get() != &model) {
    cache.model = platform::Ref<const platform::Transform>(&model);
    cache.any = model.gameObject().GetComponentInChildren<platform::Collider>(true) != nullptr;
  }
  return cache.any;
}

// Builds the pose from the inside out: spin first, then steer, camber, flat-tire wobble, caster
// and damage. Each later rotation is multiplied on the left, so changing the order changes the
// result.
void VEXA_WheelCollider::PlaceModel() {
  *modelPlacementSkipped_ = false;
  platform::Transform* model = wheelModel.get();
  if (model == nullptr || !IsLive()) return;

  // The model's own rotation is built below; only the hub's place is needed.
  platform::Vector3 position = WheelPosition();
  const platform::Transform* parent = transform().parent();
  // The damage offset is given in the parent's space and is turned into a world offset before
  // being added.
  position += parent != nullptr ? parent->TransformVector(visualDamageOffset) : visualDamageOffset;

  // The wheel's world rotation once, for its axes and the model's base.
  const platform::Quaternion wheelWorld = transform().rotation();
  const platform::Vector3 right = wheelWorld * platform::Vector3::right();
  const platform::Vector3 forward = wheelWorld * platform::Vector3::forward();
  platform::Quaternion rotation;
  if (physicalAlignment) {
    // Steer, camber and caster are already part of this rotation, which is why the separate steps
    // below are skipped in this mode.
    rotation = GetAlignmentRotation() * platform::Quaternion::AngleAxis(wheelRotation, platform::Vector3::right());
  } else {
    // A non-finite steer angle would spoil the whole rotation, so it is drawn as straight ahead.
    const float steer = std::isfinite(solverSteerDeg) ? solverSteerDeg : 0.0f;
    rotation = wheelWorld * platform::Quaternion::AngleAxis(steer, platform::Vector3::up()) *
               platform::Quaternion::AngleAxis(wheelRotation, platform::Vector3::right());
  }
  const bool left = IsLeftSide();
  const float side = left ? -1.0f : 1.0f;
  // The sign flips between the sides, so a positive offset moves both wheels toward the middle of
  // the vehicle.
  position += right * (left ? offset : -offset);
  if (!physicalAlignment) rotation = platform::Quaternion::AngleAxis(side * camber, forward) * rotation;
  // The wobble grows as the tire goes flat. At half deflation, a setting of 6 degrees swings by at
  // most 3.
  if (deflationWobble > 0.0f && deflated)
    rotation = platform::Quaternion::AngleAxis(deflationT * deflationWobble * std::sin(wheelRotation * kPi / 180.0f),
                                               forward) *
               rotation;
  if (!physicalAlignment) rotation = platform::Quaternion::AngleAxis(side * caster, right) * rotation;
  model->SetPositionAndRotation(position, ApplyDamageWobble(rotation));
}

}  // namespace QuorvaneGames
