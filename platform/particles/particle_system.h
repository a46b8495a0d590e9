#pragma once
// ParticleSystem: particles simulated on the CPU as plain records in an array
// sized once to maxParticles, so a running system allocates nothing per frame.
// Emission by rate over time and bursts, a cone or sphere shape, gravity,
// colour over lifetime, local or world simulation space, play/stop/clear and
// explicit Emit. Rendering reads the particle array (ParticleSystemRenderer is
// a renderer kind); headless runs simulate the same data.

#include <cstdint>
#include <vector>

#include "vexa/platform/math/animation_curve.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/gradient.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/cached_component.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/transient.h"

namespace platform {

class ParticleSystemRenderer;

// A value that is a constant, a random pick between two constants, a curve
// over the normalised time, or a random pick between two curves.
struct MinMaxCurve {
  enum class Mode { Constant, TwoConstants, Curve, TwoCurves };
  Mode mode = Mode::Constant;
  float constantMin = 0.0f;
  float constantMax = 0.0f;  // the constant in Constant mode
  AnimationCurve curveMin;
  AnimationCurve curveMax;   // the curve in Curve mode
  float curveMultiplier = 1.0f;

  MinMaxCurve() = default;
  MinMaxCurve(float constant) : constantMax(constant) {}  // NOLINT: a constant reads as a curve
  MinMaxCurve(float min, float max) : mode(Mode::TwoConstants), constantMin(min), constantMax(max) {}

  // The value at normalised time t (0..1) for a random pick `lerp` (0..1).
  float Evaluate(float t, float lerp = 1.0f) const;
  // The largest value it can take (for the longest lifetime).
  float Maximum() const;
};

// A colour that is fixed, a random pick between two colours, a gradient over
// the normalised time, a pick between two gradients, or a random colour of a
// gradient.
struct MinMaxGradient {
  enum class Mode { Color, TwoColors, Gradient, TwoGradients, RandomColor };
  Mode mode = Mode::Color;
  Color colorMin{1.0f, 1.0f, 1.0f, 1.0f};
  Color colorMax{1.0f, 1.0f, 1.0f, 1.0f};  // the colour in Color mode
  Gradient gradientMin;
  Gradient gradientMax;                    // the gradient in Gradient and RandomColor modes

  MinMaxGradient() = default;
  MinMaxGradient(const Color& c) : colorMax(c) {}  // NOLINT: a colour reads as a gradient
  // The same as assigning MinMaxGradient(c), in the storage the gradients
  // already have (effects set colours every frame).
  MinMaxGradient& operator=(const Color& c);
  // A pick between two colours, the rest as a new MinMaxGradient has it, in
  // the storage the gradients already have.
  void SetTwoColors(const Color& min, const Color& max);
  Color Evaluate(float t, float lerp = 1.0f) const;
};

enum class ParticleSystemSimulationSpace { Local, World };
enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };
enum class ParticleSystemStopAction { None, Disable, Destroy, Callback };
enum class ParticleSystemShapeType { Cone, Sphere, Box };

struct Particle {
  Vector3 position;         // m, in the simulation space
  Vector3 velocity;         // m/s
  Vector3 rotation3D;       // degrees
  Vector3 angularVelocity3D;  // degrees/s
  float startSize = 1.0f;   // m
  Color startColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color color{1.0f, 1.0f, 1.0f, 1.0f};  // after colour over lifetime
  float startLifetime = 1.0f;  // s
  float remainingLifetime = 0.0f;  // s; the particle is dead at 0
  std::uint32_t randomSeed = 0;
};

class ParticleSystem : public Behaviour {
  PLATFORM_TYPE(ParticleSystem, Behaviour, "platform.ParticleSystem", 0)

 public:
  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem&) = default;  // the modules; a copy starts with no particles

  struct MainModule {
    float duration = 5.0f;  // s of one emission cycle
    bool loop = true;
    bool playOnAwake = true;
    MinMaxCurve startDelay{0.0f};
    MinMaxCurve startLifetime{5.0f};  // s
    MinMaxCurve startSpeed{5.0f};     // m/s along the shape's direction
    MinMaxCurve startSize{1.0f};      // m
    MinMaxGradient startColor;
    MinMaxCurve gravityModifier{0.0f};  // times the physics gravity
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    float simulationSpeed = 1.0f;
    int maxParticles = 1000;          // the particle array's size
    ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
  } main;

  struct Burst {
    float time = 0.0f;  // s into the cycle
    MinMaxCurve count{30.0f};
  };
  struct EmissionModule {
    bool enabled = true;
    MinMaxCurve rateOverTime{10.0f};  // particles/s
    float rateOverTimeMultiplier = 1.0f;
    std::vector<Burst> bursts;
  } emission;

  struct ShapeModule {
    bool enabled = true;
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    float angle = 25.0f;   // degrees, cone half-angle
    float radius = 1.0f;   // m
    Vector3 scale{1.0f, 1.0f, 1.0f};  // box size, m
  } shape;

  struct ColorOverLifetimeModule {
    bool enabled = false;
    MinMaxGradient color;
  } colorOverLifetime;

  struct EmitParams {
    bool applyShapeToPosition = false;
    bool hasPosition = false;
    Vector3 position;
    bool hasVelocity = false;
    Vector3 velocity;
    bool hasStartSize = false;
    float startSize = 1.0f;
    bool hasStartColor = false;
    Color startColor;
    bool hasStartLifetime = false;
    float startLifetime = 1.0f;
    bool hasRotation3D = false;
    Vector3 rotation3D;
    bool hasAngularVelocity3D = false;
    Vector3 angularVelocity3D;
  };

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true,
            ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  void Emit(int count);
  void Emit(const EmitParams& params, int count);
  // Advances the system by `seconds` of simulation time (Update does this with
  // the scaled frame time).
  void Simulate(float seconds);

  bool isPlaying() const { return run_->playing; }
  bool isEmitting() const { return run_->playing && run_->emitting; }
  bool isStopped() const { return !run_->playing && !run_->paused && run_->alive == 0; }
  bool isPaused() const { return run_->paused; }
  int particleCount() const { return run_->alive; }
  float time() const { return run_->time; }
  // The live particles, first particleCount() entries.
  const Particle* particles() const { return run_->particles.data(); }
  // The gravity the simulation uses, m/s² (the physics world sets it).
  static void SetGravity(const Vector3& g);
  // The longest start lifetime a particle of this system or of a system
  // below its object can get, s: how long an effect lives after its last
  // emission.
  float LargestStartLifetime() const;

  void SetRandomSeed(std::uint32_t seed) { run_->random.InitState(static_cast<int>(seed)); }

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void EnsureCapacity();
  void Spawn(const EmitParams* params);
  // Calls `op` on the particle systems of every object below this one.
  template <class Op>
  void ForEachChildSystem(GameObject& object, Op op);
  void Finish();

  struct RunState {
    std::vector<Particle> particles;  // sized to maxParticles once
    int alive = 0;
    float time = 0.0f;       // s into the current cycle
    float delayLeft = 0.0f;
    float emitCarry = 0.0f;  // fractional particles owed by the rate
    std::size_t nextBurst = 0;
    bool playing = false;
    bool emitting = false;
    bool paused = false;
    RandomSource random{1};
  };
  Transient<RunState> run_;
  Transient<CachedComponent<ParticleSystemRenderer>> renderer_;  // the renderer beside the system
};

}  // namespace platform
