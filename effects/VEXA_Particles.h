#pragma once
// VEXA_Particles: every particle effect of a vehicle apart from exhausts and
// skid marks: per-wheel ground particles (slip smoke, dust, one set per
// ground material), smouldering smoke of hot tires, sparks from bare rims, a
// pool of impact spark bursts with short warm light flashes, a pool of spark
// trails for scraping, engine smoke and fire from damage, and one-shot bursts
// for a blowout, a torn-off part or wheel and a smashed lamp. It reads the
// vehicle's state and never acts on physics. Every system and light is made
// once at start and reused, so the per-frame and contact work allocates
// nothing.

#include <cstdint>
#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/storage/template_ref.h"

namespace platform {
class Collision;
class GameObject;
class Light;
class ParticleSystem;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_DetachablePart;
class VEXA_Light;
class VEXA_WheelCollider;
class VEXA_WheelSlipParticles;

class VEXA_Particles : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Particles, VEXA_Component, "QuorvaneGames.VEXA_Particles", 0)

 public:
  // The ground particle sets of one wheel: one slip-particle entry per
  // ground-material entry, in table order (empty where the surface has none).
  struct WheelParticles {
    platform::Ref<VEXA_WheelCollider> wheelCollider;
    std::vector<platform::Ref<VEXA_WheelSlipParticles>> allWheelParticles;

    // Every entry but `index` falls silent; `index` emits with volume
    // τ × totalSlip and density τ, τ = clamp01((totalTemp − 20) / 105).
    void EnableParticleByIndex(int index, float totalSlip, float totalTemp);
    void DisableParticles();
  };

  static constexpr float impactLightFadeSeconds = 0.15f;  // s a flash takes to fade out
  static constexpr float SMOLDER_TEMPERATURE = 117.0f;    // °C above which a tire smoulders

  // Quiet re-application of damage (snapshot restore, replay) counts here;
  // while above 0 the part, lamp and wheel bursts play nothing and no tyre
  // one-shot (deflate, inflate) starts. Raise it only through SuppressionScope.
  static inline std::int32_t DamageVFXSuppression = 0;
  // Raises the counter for its lifetime and lowers it on every exit.
  class SuppressionScope {
   public:
    SuppressionScope() { ++DamageVFXSuppression; }
    ~SuppressionScope() { --DamageVFXSuppression; }
    SuppressionScope(const SuppressionScope&) = delete;
    SuppressionScope& operator=(const SuppressionScope&) = delete;
  };

  VEXA_Particles() = default;
  VEXA_Particles(const VEXA_Particles&) = default;

  // --- configuration ---
  platform::TemplateRef contactSparklePrefab;  // spark burst at an impact point
  platform::TemplateRef scratchSparklePrefab;  // spark trail while scraping
  platform::TemplateRef wheelSparklePrefab;    // sparks from a bare rim
  std::int32_t collisionFilter = -1;           // layer mask: contacts that make sparks (all)
  std::int32_t impactExtraParticlesMax = 60;   // >= 0: extra particles of the hardest impact
  bool impactLights = true;                    // hard hits flash a light
  float impactLightMinImpulse = 2.0f;          // >= 0: minimum severity (0..10) for a flash
  float scrapeRampDelay = 1.0f;                // s, >= 0: scraping before the trail grows
  float scrapeRampMaxMultiplier = 3.0f;        // >= 1: growth reached 3 s after the delay
  bool enableDamageSmoke = false;              // engine smoke and fire from damage
  platform::Ref<platform::Transform> damageSmokeAnchor;  // where smoke and fire sit; none = front of the car
  platform::TemplateRef damageSmokePrefab;     // looping engine smoke
  platform::TemplateRef damageFirePrefab;      // looping engine fire
  platform::TemplateRef blowoutBurstPrefab;    // one-shot when a tire deflates
  platform::TemplateRef detachDebrisPrefab;    // one-shot when a part or wheel comes off
  platform::TemplateRef glassShardPrefab;      // one-shot when a lamp is smashed
  bool tireSmolder = true;                     // hot tires smoke after the slide stops
  float maxSmolderVolume = 0.4f;               // 0..1: smoke of a fully hot tire, not sliding
  std::int32_t maximumContactSparkle = 5;      // size of the contact and scrape pools
  std::vector<WheelParticles> wheelParticles;  // built at start, one per wheel

  // --- run-time state (made at start, reused) ---
  std::vector<platform::Ref<platform::ParticleSystem>> contactSparkeList;
  std::vector<platform::Ref<platform::ParticleSystem>> scratchSparkeList;
  std::vector<platform::Ref<platform::ParticleSystem>> wheelSparkleList;  // one per wheel, wheel order
  std::vector<platform::Ref<platform::Light>> contactLights;  // one per contact entry, may be absent
  std::vector<float> contactLightTimes;          // s of game time of each light's last flash
  std::vector<float> contactLightBaseIntensity;  // intensity of each light's last flash
  std::vector<bool> scratchEmitting;             // per scrape entry: playing
  std::vector<platform::Vector3> scratchContacts;  // contact points of this scraping step
  float scrapeTime = 0.0f;                       // s of continuous scraping
  platform::Ref<platform::ParticleSystem> damageSmokeInstance;
  platform::Ref<platform::ParticleSystem> damageFireInstance;
  platform::Ref<platform::ParticleSystem> blowoutInstance;
  platform::Ref<platform::ParticleSystem> detachDebrisInstance;
  platform::Ref<platform::ParticleSystem> glassShardInstance;
  std::vector<bool> wheelWasDeflated;            // per wheel: deflated in the previous frame

  // --- contact entries (from the vehicle root) ---
  // A new contact: OnCollisionRaw with the first contact point, the impulse and
  // relative speed magnitudes and whether the other layer passes the filter.
  virtual void OnCollision(const platform::Collision& collision);
  // Impact sparks and flash at a point: when enabled, the relative speed is at
  // least 5 m/s and the filter passed.
  virtual void OnCollisionRaw(platform::Vector3 worldPoint, float impulseMagnitude, float relativeVelocity,
                              bool passedFilter);
  // Scrape sparks while a contact lasts, and their end.
  void OnCollisionStay(const platform::Collision& collision) override;
  void OnCollisionExit(const platform::Collision& collision) override;
  // Scrape sparks for one step of touching: the contact points, the relative
  // speed (m/s) and whether the other layer passes the filter.
  void Scrape(const platform::Vector3* points, int pointCount, float relativeSpeed, bool passedFilter,
              float deltaTime);

  void StopAllScratch();
  // Silences every effect, smoke and fire included.
  void StopEmitters();
  // Makes the engine smoke and fire systems once.
  void InitializeDamageSmoke();
  // A copy of the template under this object at its position, no rotation;
  // the first particle system in it, or none.
  platform::ParticleSystem* InstantiateBurst(const platform::TemplateRef& prefab);
  // The per-frame work: rim sparks, blowouts, ground particles, flash fade,
  // engine smoke and fire.
  void UpdateEffects();

  static void PlayBurstAt(platform::ParticleSystem* system, platform::Vector3 position);
  static void SyncPlayState(platform::ParticleSystem* system, bool emitting);
  // Re-reads each wheel's deflated state as the previous frame's, so a quiet
  // restore that flattened a tire plays no blowout burst.
  void ReseedWheelDeflation();

  // Bus handlers.
  void OnPartDetachedVFX(VEXA_CarController* vehicle, VEXA_DetachablePart* part);
  void OnLightBrokenVFX(VEXA_CarController* vehicle, VEXA_Light* lamp);
  void OnWheelDetachedVFX(VEXA_CarController* vehicle, VEXA_WheelCollider* wheel);

  // Authoring: the eight template slots take the settings' templates.
  void Reset();
  static void ResetStatics();

 protected:
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // A copy of `prefab` at the pose under `parent` (keeping its world pose).
  platform::GameObject* Copy(const platform::TemplateRef& prefab, platform::Vector3 position,
                             const platform::Quaternion& rotation, platform::Transform* parent);
  void UpdateDamageSmoke();
  platform::Transient<bool> subscribed_;  // the bus handlers are subscribed
};

}  // namespace QuorvaneGames
