/*
 * Turns vehicle state and collisions into particle effects and brief light flashes, using systems
 * that Start copies from templates. Collision calls drive the impact and scrape pools, bus events
 * replay one-shot bursts, and the frame update compares wheel, heat and damage state with what is
 * already playing. The lists are tied together by index: a pool entry shares its index with its
 * light, times or flags, and the wheel lists follow the car's wheel order. Handlers skip empty
 * entries, so a missing template or wheel costs only its own effect. Disabling unsubscribes the
 * bus handlers and stops the looping effects and flashes.
 */
#include "vexa/effects/VEXA_Particles.h"

#include <cmath>

#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/effects/VEXA_DefaultParticles.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_WheelSlipParticles.h"
#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::Mathf;
using platform::ParticleSystem;
using platform::Quaternion;
using platform::Vector3;

namespace {

// The range test comes first because shifting a 32-bit value by 32 or more is undefined. A mask of
// -1 becomes all ones, so layers 0 to 31 all pass.
bool LayerInMask(std::int32_t mask, int layer) {
  return layer >= 0 && layer < 32 && (static_cast<std::uint32_t>(mask) & (1u << static_cast<unsigned>(layer))) != 0;
}

// A system on the object itself wins over one found below it, so a template may keep its system on
// the root or on a child.
ParticleSystem* FirstSystem(platform::GameObject* object) {
  if (object == nullptr) return nullptr;
  if (auto* own = object->GetComponent<ParticleSystem>()) return own;
  return object->GetComponentInChildren<ParticleSystem>(true);
}

// Emission on and playing with its children (smoke, fire).
void StartLoop(ParticleSystem& system) {
  system.emission.enabled = true;
  if (!system.isPlaying()) system.Play(true);
}

// Emission off and the emission of it and its children stopped.
void StopLoop(ParticleSystem& system) {
  system.emission.enabled = false;
  system.Stop(true, platform::ParticleSystemStopBehavior::StopEmitting);
}

}  // namespace

// ---------------------------------------------------------------------------
// Ground particle sets

void VEXA_Particles::WheelParticles::EnableParticleByIndex(int index, float totalSlip, float totalTemp) {
  // The other entries are silenced before the index is checked, so an index outside the list, such
  // as -1, leaves the whole set silent.
  for (std::size_t i = 0; i < allWheelParticles.size(); ++i)
    if (static_cast<int>(i) != index)
      if (VEXA_WheelSlipParticles* entry = allWheelParticles[i].get()) entry->Emit(false, 0.0f);
  if (index < 0 || index >= static_cast<int>(allWheelParticles.size())) return;
  VEXA_WheelSlipParticles* entry = allWheelParticles[static_cast<std::size_t>(index)].get();
  if (entry == nullptr) return;
  // At 72.5 degrees tau is 52.5 / 105 = 0.5, so a slip of 0.8 gives volume 0.4 and density 0.5. At
  // 20 degrees or below both are 0, and from 125 degrees tau stays at 1.
  const float tau = Mathf::Clamp01((totalTemp - 20.0f) / 105.0f);
  entry->Emit(true, tau * totalSlip, tau);
}

void VEXA_Particles::WheelParticles::DisableParticles() {
  for (const platform::Ref<VEXA_WheelSlipParticles>& entry : allWheelParticles)
    if (VEXA_WheelSlipParticles* slip = entry.get()) slip->Emit(false, 0.0f);
}

// ---------------------------------------------------------------------------
// Set-up

void VEXA_Particles::ResetStatics() { DamageVFXSuppression = 0; }

// Overwrites the slots even when they are already set, unlike Start, which fills only unset ones.
// Without settings the slots keep their values.
void VEXA_Particles::Reset() {
  VEXA_DefaultParticles::EnsureRegistered();
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  if (settings == nullptr) return;
  contactSparklePrefab = settings->contactParticles;
  scratchSparklePrefab = settings->scratchParticles;
  wheelSparklePrefab = settings->wheelSparkleParticles;
  damageSmokePrefab = settings->damageSmokeParticles;
  damageFirePrefab = settings->damageFireParticles;
  blowoutBurstPrefab = settings->blowoutParticles;
  detachDebrisPrefab = settings->detachDebrisParticles;
  glassShardPrefab = settings->glassShardParticles;
}

// The copy is created at its world pose without a parent and attached afterwards with that pose
// kept, so the parent's own pose does not shift it. An unresolved template gives nullptr, which
// callers must check.
platform::GameObject* VEXA_Particles::Copy(const platform::TemplateRef& prefab, Vector3 position,
                                           const Quaternion& rotation, platform::Transform* parent) {
  platform::GameObject* source = prefab.get();
  if (source == nullptr) return nullptr;
  platform::GameObject* copy = platform::Instantiate(*source, position, rotation, nullptr);
  if (copy != nullptr && parent != nullptr) copy->transform().SetParent(parent, true);
  return copy;
}

void VEXA_Particles::Start() {
  VEXA_Component::Start();
  platform::StaticResets::Register(&VEXA_Particles::ResetStatics);
  // The settings and surface table name the shipped templates by name.
  VEXA_DefaultParticles::EnsureRegistered();
  VEXA_CarController* car = CarController();
  const Vector3 position = transform().position();
  const Quaternion rotation = transform().rotation();

  if (const VEXA_Settings* settings = VEXASettings()) {
    // Only unset slots take the settings' template, so a choice made on this component survives.
    // The contact, scrape and rim spark slots are not filled here.
    auto fill = [](platform::TemplateRef& slot, const platform::TemplateRef& from) {
      if (slot.IsUnset()) slot = from;
    };
    fill(damageSmokePrefab, settings->damageSmokeParticles);
    fill(damageFirePrefab, settings->damageFireParticles);
    fill(blowoutBurstPrefab, settings->blowoutParticles);
    fill(detachDebrisPrefab, settings->detachDebrisParticles);
    fill(glassShardPrefab, settings->glassShardParticles);
  }

  // A negative pool size counts as 0. The pools then stay empty, and impacts and scrapes show
  // nothing.
  const int poolSize = std::max(0, maximumContactSparkle);
  // The pool is built only while the list is empty, so systems already in it are kept and not
  // doubled.
  if (contactSparklePrefab.get() != nullptr && contactSparkeList.empty()) {
    for (int i = 0; i < poolSize; ++i) {
      platform::GameObject* copy = Copy(contactSparklePrefab, position, rotation, &transform());
      ParticleSystem* system = copy != nullptr ? copy->GetComponent<ParticleSystem>() : nullptr;
      // The entry is added even when the copy or its system is missing, so the list length always
      // matches the pool size and indexes stay stable.
      contactSparkeList.emplace_back(system);
      if (copy == nullptr) continue;
      auto* light = copy->AddComponent<platform::Light>();
      light->SetType(platform::LightType::Point);
      light->SetRange(4.0f);
      light->SetColor(platform::Color(1.0f, 0.6f, 0.3f, 1.0f));
      light->SetShadows(platform::LightShadows::None);
      // The light starts disabled, and UpdateEffects skips disabled lights. It stays dark until
      // OnCollisionRaw gives it an intensity and a start time.
      light->SetEnabled(false);
      if (system != nullptr) system->emission.enabled = false;
    }
    // These three lists share their index with contactSparkeList and must keep its length. An
    // entry without a particle system keeps an empty light.
    contactLights.assign(contactSparkeList.size(), {});
    contactLightTimes.assign(contactSparkeList.size(), 0.0f);
    contactLightBaseIntensity.assign(contactSparkeList.size(), 0.0f);
    for (std::size_t i = 0; i < contactSparkeList.size(); ++i)
      if (ParticleSystem* system = contactSparkeList[i].get())
        contactLights[i] = system->GetComponent<platform::Light>();
  }

  if (scratchSparklePrefab.get() != nullptr && scratchSparkeList.empty()) {
    for (int i = 0; i < poolSize; ++i) {
      platform::GameObject* copy = Copy(scratchSparklePrefab, position, rotation, &transform());
      ParticleSystem* system = copy != nullptr ? copy->GetComponent<ParticleSystem>() : nullptr;
      if (system != nullptr) system->emission.enabled = false;
      scratchSparkeList.emplace_back(system);
    }
  }
  // The flags are sized after the pool because Scrape indexes them by pool entry without a bounds
  // check of its own.
  scratchEmitting.assign(scratchSparkeList.size(), false);
  // Room for 16 contact points avoids allocation while scraping. A step with more points still
  // works, but the vector has to grow.
  scratchContacts.reserve(16);

  // The reference needs a list that outlives this statement. With no car it binds to this empty
  // one, and the wheel loops below do nothing.
  static const std::vector<platform::Ref<VEXA_WheelCollider>> kNoWheels;
  const std::vector<platform::Ref<VEXA_WheelCollider>>& wheels = car != nullptr ? car->AllWheelColliders() : kNoWheels;
  if (wheelSparklePrefab.get() != nullptr && wheelSparkleList.empty()) {
    for (const platform::Ref<VEXA_WheelCollider>& wheel : wheels) {
      VEXA_WheelCollider* w = wheel.get();
      platform::GameObject* copy =
          w != nullptr ? Copy(wheelSparklePrefab, w->transform().position(), rotation, &w->transform()) : nullptr;
      ParticleSystem* system = copy != nullptr ? copy->GetComponent<ParticleSystem>() : nullptr;
      if (system != nullptr) system->emission.enabled = false;
      // A wheel without a rim system still gets an empty entry, because UpdateEffects pairs wheels
      // and rim systems by index.
      wheelSparkleList.emplace_back(system);
    }
  }

  // The ground sets are rebuilt from nothing on each Start, unlike the pools above, which are kept
  // once filled.
  wheelParticles.clear();
  const VEXA_GroundMaterials* ground = VEXAGroundMaterials();
  for (const platform::Ref<VEXA_WheelCollider>& wheel : wheels) {
    WheelParticles set;
    set.wheelCollider = wheel;
    VEXA_WheelCollider* w = wheel.get();
    if (ground != nullptr) {
      for (const VEXA_GroundMaterials::GroundMaterialFrictions& surface : ground->frictions) {
        platform::GameObject* copy =
            w != nullptr ? Copy(surface.groundParticles, position, rotation, nullptr) : nullptr;
        if (copy == nullptr) {
          // The empty entry holds the surface's place. Without it later entries would move up one,
          // and a wheel's groundIndex would pick the particles of another surface.
          set.allWheelParticles.emplace_back();
          continue;
        }
        if (auto* system = copy->GetComponent<ParticleSystem>()) system->emission.enabled = false;
        // Attaching without keeping the world pose and then clearing the local one puts the copy
        // at the wheel's origin, turned with the wheel's transform.
        copy->transform().SetParent(&w->transform(), false);
        copy->transform().SetLocalPositionAndRotation(Vector3::zero(), Quaternion::identity());
        set.allWheelParticles.emplace_back(copy->GetComponent<VEXA_WheelSlipParticles>());
      }
    }
    wheelParticles.push_back(std::move(set));
  }

  InitializeDamageSmoke();
  // There is one instance per kind of burst. Detached parts and detached wheels share the debris
  // instance.
  if (!blowoutInstance) blowoutInstance = InstantiateBurst(blowoutBurstPrefab);
  if (!detachDebrisInstance) detachDebrisInstance = InstantiateBurst(detachDebrisPrefab);
  if (!glassShardInstance) glassShardInstance = InstantiateBurst(glassShardPrefab);
  // Taking the present state as the baseline keeps a tire that is already flat at start from
  // playing a blowout in the first update.
  ReseedWheelDeflation();
}

void VEXA_Particles::ReseedWheelDeflation() {
  VEXA_CarController* car = CarController();
  // The list is cleared before the car is looked up, so without a car it stays empty and the
  // blowout check in UpdateEffects has nothing to compare.
  wheelWasDeflated.clear();
  if (car == nullptr) return;
  for (const platform::Ref<VEXA_WheelCollider>& wheel : car->AllWheelColliders())
    wheelWasDeflated.push_back(wheel && wheel->deflated);
}

void VEXA_Particles::InitializeDamageSmoke() {
  // One existing instance is enough to return, so the pair is made in a single call. With damage
  // smoke disabled nothing is made, and turning the option on later needs another call.
  if (damageSmokeInstance || damageFireInstance || !enableDamageSmoke) return;
  if (damageSmokePrefab.get() == nullptr && damageFirePrefab.get() == nullptr) return;
  const Quaternion rotation = transform().rotation();
  Vector3 position;
  platform::Transform* parent = nullptr;
  if (platform::Transform* anchor = damageSmokeAnchor.get()) {
    position = anchor->position();
    parent = anchor;
  } else {
    // Without an anchor the position is estimated from the size of the vehicle's visible meshes.
    // Without a car this object's own transform serves as the root.
    VEXA_CarController* car = CarController();
    platform::Transform& root = car != nullptr ? car->transform() : transform();
    parent = &root;
    std::vector<platform::Renderer*> renderers;
    root.gameObject().GetComponentsInChildren(renderers);
    bool any = false;
    platform::Bounds box;
    for (platform::Renderer* r : renderers) {
      if (r == nullptr || !r->enabled()) continue;
      // Only mesh and skinned mesh renderers count, so other kinds, such as those that draw
      // particles, do not stretch the box.
      if (dynamic_cast<platform::MeshRenderer*>(r) == nullptr && dynamic_cast<platform::SkinnedMeshRenderer*>(r) == nullptr)
        continue;
      // The first accepted renderer sets the box instead of being merged into the default one,
      // whose own position would otherwise be included.
      if (!any) {
        box = r->bounds();
        any = true;
      } else {
        box.Encapsulate(r->bounds());
      }
    }
    const float ey = any ? box.extents().y : 0.5f;
    const float ez = any ? box.extents().z : 0.5f;
    // Extents are half sizes. With y = 0.8 and z = 2 the point lies 1.2 forward of the root and
    // 0.44 above it. With no mesh found, the fallback of 0.5 gives 0.3 and 0.275.
    position = root.position() + root.forward() * (0.6f * ez) + root.up() * (0.55f * ey);
  }
  if (platform::GameObject* smoke = Copy(damageSmokePrefab, position, rotation, parent)) {
    damageSmokeInstance = FirstSystem(smoke);
    // Emission starts off, and UpdateDamageSmoke uses that flag to tell whether smoke or fire is
    // already on.
    if (ParticleSystem* s = damageSmokeInstance.get()) s->emission.enabled = false;
  }
  if (platform::GameObject* fire = Copy(damageFirePrefab, position, rotation, parent)) {
    damageFireInstance = FirstSystem(fire);
    if (ParticleSystem* s = damageFireInstance.get()) s->emission.enabled = false;
  }
}

ParticleSystem* VEXA_Particles::InstantiateBurst(const platform::TemplateRef& prefab) {
  return FirstSystem(Copy(prefab, transform().position(), Quaternion::identity(), &transform()));
}

// The single instance is moved and played for each event, so a later burst of the same kind reuses
// the system of the earlier one.
void VEXA_Particles::PlayBurstAt(ParticleSystem* system, Vector3 position) {
  if (system == nullptr) return;
  system->transform().SetPosition(position);
  system->Play(true);
}

void VEXA_Particles::SyncPlayState(ParticleSystem* system, bool emitting) {
  VEXA_WheelSlipParticles::SyncPlayState(system, emitting);
}

// ---------------------------------------------------------------------------
// Enable and disable

void VEXA_Particles::OnEnable() {
  VEXA_Component::OnEnable();
  // The flag keeps a repeated enable from subscribing the handlers twice, which would run them
  // twice per event.
  if (*subscribed_) return;
  VEXA_Events::OnVEXAPartDetached.Subscribe(this, &VEXA_Particles::OnPartDetachedVFX);
  VEXA_Events::OnVEXALightBroken.Subscribe(this, &VEXA_Particles::OnLightBrokenVFX);
  VEXA_Events::OnVEXAWheelDetached.Subscribe(this, &VEXA_Particles::OnWheelDetachedVFX);
  *subscribed_ = true;
}

void VEXA_Particles::OnDisable() {
  VEXA_Component::OnDisable();
  if (*subscribed_) {
    VEXA_Events::OnVEXAPartDetached.Unsubscribe(this, &VEXA_Particles::OnPartDetachedVFX);
    VEXA_Events::OnVEXALightBroken.Unsubscribe(this, &VEXA_Particles::OnLightBrokenVFX);
    VEXA_Events::OnVEXAWheelDetached.Unsubscribe(this, &VEXA_Particles::OnWheelDetachedVFX);
    *subscribed_ = false;
  }
  // Called after unsubscribing and regardless of the flag, so loops stop even if the handlers were
  // not subscribed.
  StopEmitters();
}

void VEXA_Particles::StopEmitters() {
  for (WheelParticles& set : wheelParticles) set.DisableParticles();
  for (const platform::Ref<ParticleSystem>& rim : wheelSparkleList)
    if (ParticleSystem* system = rim.get()) {
      // The emission flag is cleared before the play state is synced, the same order UpdateEffects
      // uses for the rims.
      system->emission.enabled = false;
      SyncPlayState(system, false);
    }
  StopAllScratch();
  for (const platform::Ref<platform::Light>& light : contactLights)
    if (platform::Light* l = light.get()) l->SetEnabled(false);
  if (ParticleSystem* smoke = damageSmokeInstance.get()) StopLoop(*smoke);
  if (ParticleSystem* fire = damageFireInstance.get()) StopLoop(*fire);
}

// ---------------------------------------------------------------------------
// Bus events

void VEXA_Particles::OnPartDetachedVFX(VEXA_CarController* vehicle, VEXA_DetachablePart* part) {
  // The event names its vehicle, so each handler reacts only to its own car. The null test on the
  // vehicle matters because a component without a car would otherwise match an event without one.
  if (DamageVFXSuppression > 0 || vehicle == nullptr || vehicle != CarController() || part == nullptr) return;
  PlayBurstAt(detachDebrisInstance.get(), part->transform().position());
}

void VEXA_Particles::OnLightBrokenVFX(VEXA_CarController* vehicle, VEXA_Light* lamp) {
  if (DamageVFXSuppression > 0 || vehicle == nullptr || vehicle != CarController() || lamp == nullptr) return;
  PlayBurstAt(glassShardInstance.get(), lamp->transform().position());
}

// A lost wheel uses the same debris burst as a lost part, placed at the wheel.
void VEXA_Particles::OnWheelDetachedVFX(VEXA_CarController* vehicle, VEXA_WheelCollider* wheel) {
  if (DamageVFXSuppression > 0 || vehicle == nullptr || vehicle != CarController() || wheel == nullptr) return;
  PlayBurstAt(detachDebrisInstance.get(), wheel->transform().position());
}

// ---------------------------------------------------------------------------
// Contacts

void VEXA_Particles::OnCollision(const platform::Collision& collision) {
  // The contact count is tested first because contact 0 is read below.
  if (!enabled() || collision.contactCount() == 0) return;
  const platform::GameObject* other = collision.gameObject();
  // A collision without a game object on the other side fails the filter, even when the mask
  // admits all layers.
  const bool passed = other != nullptr && LayerInMask(collisionFilter, other->layer());
  OnCollisionRaw(collision.GetContact(0).point, collision.impulse().magnitude(),
                 collision.relativeVelocity().magnitude(), passed);
}

void VEXA_Particles::OnCollisionRaw(Vector3 worldPoint, float impulseMagnitude, float relativeVelocity,
                                    bool passedFilter) {
  if (relativeVelocity < 5.0f || !passedFilter || !enabled()) return;
  // Severity runs from 0 to 10 and reaches its top at an impulse of 75000. An impulse of 15000
  // gives 2, just enough for a flash with the default impactLightMinImpulse.
  const float severity = Mathf::Clamp(impulseMagnitude / 7500.0f, 0.0f, 10.0f);
  std::size_t index = contactSparkeList.size();
  for (std::size_t i = 0; i < contactSparkeList.size(); ++i) {
    const ParticleSystem* system = contactSparkeList[i].get();
    // The first entry that is not playing is taken. When all of them are busy the impact shows
    // nothing, so a running burst is never cut short.
    if (system != nullptr && !system->isPlaying()) {
      index = i;
      break;
    }
  }
  if (index == contactSparkeList.size()) return;
  ParticleSystem& system = *contactSparkeList[index];
  system.transform().SetPosition(worldPoint);
  // The rate uses the raw impulse, not the clamped severity: 15000 gives 30, and it keeps growing
  // beyond severity 10.
  system.emission.rateOverTimeMultiplier = impulseMagnitude / 500.0f;
  system.emission.enabled = true;
  system.Play(true);
  if (impactExtraParticlesMax > 0) {
    // Extra particles begin above severity 0.5 and reach the maximum at 10. Severity 5.25 gives
    // 4.75 / 9.5 = 0.5, which is 30 of the default 60.
    const float share = Mathf::Clamp01((severity - 0.5f) / 9.5f) * static_cast<float>(impactExtraParticlesMax);
    const int extra = static_cast<int>(std::nearbyint(share));  // halves to even
    if (extra > 0) system.Emit(extra);
  }
  if (impactLights && index < contactLights.size() && severity >= impactLightMinImpulse) {
    if (platform::Light* light = contactLights[index].get()) {
      // The intensity is 1.5 up to severity 2 and rises to 4 at severity 10. Severity 6 gives
      // 2.75.
      const float intensity = 1.5f + 2.5f * Mathf::Clamp01((severity - 2.0f) / 8.0f);
      // The starting intensity is stored because the fade in UpdateEffects scales from it, not
      // from the light's already dimmed value.
      contactLightBaseIntensity[index] = intensity;
      light->SetIntensity(intensity);
      light->SetEnabled(true);
      contactLightTimes[index] = platform::Time::time();
    }
  }
}

void VEXA_Particles::OnCollisionStay(const platform::Collision& collision) {
  if (!enabled()) return;
  const platform::GameObject* other = collision.gameObject();
  const bool passed = other != nullptr && LayerInMask(collisionFilter, other->layer());
  const int count = collision.contactCount();
  // Clearing keeps the vector's capacity, so steady scraping reuses the same memory.
  scratchContacts.clear();
  for (int i = 0; i < count; ++i) scratchContacts.push_back(collision.GetContact(i).point);
  // The points are passed from the member buffer itself, which Scrape recognises and does not copy
  // again.
  Scrape(scratchContacts.data(), count, collision.relativeVelocity().magnitude(), passed,
         platform::Time::fixedDeltaTime());
}

void VEXA_Particles::OnCollisionExit(const platform::Collision& /*collision*/) {
  // The end of one contact stops the whole pool and resets the ramp. If another contact lasts, its
  // next OnCollisionStay starts the trails again.
  if (enabled()) StopAllScratch();
}

void VEXA_Particles::Scrape(const Vector3* points, int pointCount, float relativeSpeed, bool passedFilter,
                            float deltaTime) {
  if (!enabled()) return;
  // A step that is too slow, filtered out or without points counts as the end of scraping, so the
  // ramp starts over next time.
  if (pointCount <= 0 || relativeSpeed < 0.75f || !passedFilter) {
    StopAllScratch();
    return;
  }
  // Assigning a vector from its own elements is not allowed, so the copy is skipped when the
  // caller passed this buffer.
  if (points != scratchContacts.data()) scratchContacts.assign(points, points + pointCount);
  scrapeTime += deltaTime;
  float ramp = 1.0f;
  // With the defaults the multiplier is 1 for the first second and 3 from 4 s on. At 2.5 s it is 1
  // + 2 * 0.5 = 2.
  if (scrapeRampMaxMultiplier > 1.0f && scrapeTime > scrapeRampDelay)
    ramp = 1.0f + (scrapeRampMaxMultiplier - 1.0f) * Mathf::Clamp01((scrapeTime - scrapeRampDelay) / 3.0f);
  const std::size_t contacts = scratchContacts.size();
  for (std::size_t i = 0; i < scratchSparkeList.size(); ++i) {
    ParticleSystem* system = scratchSparkeList[i].get();
    if (system == nullptr) continue;
    // Entry i follows contact i. Contacts beyond the pool size get no trail, and entries beyond
    // the contact count are stopped below.
    if (i < contacts) {
      system->transform().SetPosition(scratchContacts[i]);
      system->emission.rateOverTimeMultiplier = relativeSpeed * ramp;
      system->emission.enabled = true;
      // Play is called only when the entry turns on. Position and rate are updated on every step
      // without restarting the system.
      if (!scratchEmitting[i]) {
        system->Play(true);
        scratchEmitting[i] = true;
      }
    } else if (scratchEmitting[i]) {
      system->emission.enabled = false;
      system->Stop(true, platform::ParticleSystemStopBehavior::StopEmitting);
      scratchEmitting[i] = false;
    }
  }
}

void VEXA_Particles::StopAllScratch() {
  scrapeTime = 0.0f;
  // Both sizes bound the loop because the flags get their length in Start, separately from the
  // list of systems.
  for (std::size_t i = 0; i < scratchSparkeList.size() && i < scratchEmitting.size(); ++i) {
    ParticleSystem* system = scratchSparkeList[i].get();
    if (system == nullptr || !scratchEmitting[i]) continue;
    system->emission.enabled = false;
    system->Stop(true, platform::ParticleSystemStopBehavior::StopEmitting);
    scratchEmitting[i] = false;
  }
}

// ---------------------------------------------------------------------------
// Per frame

void VEXA_Particles::Update() { UpdateEffects(); }

void VEXA_Particles::UpdateEffects() {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  const std::vector<platform::Ref<VEXA_WheelCollider>>& wheels = car->AllWheelColliders();

  if (!wheelSparkleList.empty()) {
    for (std::size_t i = 0; i < wheels.size() && i < wheelSparkleList.size(); ++i) {
      ParticleSystem* system = wheelSparkleList[i].get();
      if (system == nullptr) continue;
      VEXA_WheelCollider* wheel = wheels[i].get();
      // The absolute value lets a flat wheel spark when rolling in either direction, from 250 rpm
      // up.
      const bool sparks = wheel != nullptr && wheel->IsLive() && wheel->deflated && std::fabs(wheel->Rpm()) >= 250.0f;
      if (system->emission.enabled != sparks) system->emission.enabled = sparks;
      SyncPlayState(system, sparks);
    }
  }

  for (std::size_t i = 0; i < wheels.size() && i < wheelWasDeflated.size(); ++i) {
    VEXA_WheelCollider* wheel = wheels[i].get();
    if (wheel == nullptr) continue;
    // The burst plays only on the change from inflated to flat. The state is stored right after
    // the test, so a flat tire bursts once and can burst again after it has been inflated.
    if (wheel->deflated && !wheelWasDeflated[i]) PlayBurstAt(blowoutInstance.get(), wheel->transform().position());
    wheelWasDeflated[i] = wheel->deflated;
  }

  for (WheelParticles& set : wheelParticles) {
    VEXA_WheelCollider* wheel = set.wheelCollider.get();
    const bool live = wheel != nullptr && wheel->IsLive();
    // Sliding takes priority and uses the real slip. Smouldering applies only to a live wheel that
    // is not skidding, and other wheels are silenced.
    if (live && wheel->isSkidding) {
      set.EnableParticleByIndex(wheel->groundIndex, wheel->TotalSlip(), wheel->totalWheelTemp);
    } else if (tireSmolder && live) {
      const float t = wheel->totalWheelTemp;
      // The smoulder volume stands in for slip and rises over 8 degrees above the threshold. At
      // 121 degrees and the default maximum it is 0.4 * 0.5 = 0.2, which EnableParticleByIndex
      // then scales by its tau of about 0.96.
      if (t > SMOLDER_TEMPERATURE)
        set.EnableParticleByIndex(wheel->groundIndex,
                                  maxSmolderVolume * Mathf::Clamp01((t - SMOLDER_TEMPERATURE) * 0.125f), t);
      else
        set.DisableParticles();
    } else {
      set.DisableParticles();
    }
  }

  const float now = platform::Time::time();
  for (std::size_t i = 0; i < contactLights.size(); ++i) {
    platform::Light* light = contactLights[i].get();
    if (light == nullptr || !light->enabled()) continue;
    // The fade is linear: 0.05 s after the flash t is one third, and the light has two thirds of
    // its base intensity. From 0.15 s it is switched off, which also removes it from this loop.
    const float t = (now - contactLightTimes[i]) / impactLightFadeSeconds;
    if (t >= 1.0f)
      light->SetEnabled(false);
    else
      light->SetIntensity((1.0f - t) * contactLightBaseIntensity[i]);
  }

  UpdateDamageSmoke();
}

void VEXA_Particles::UpdateDamageSmoke() {
  ParticleSystem* smoke = damageSmokeInstance.get();
  ParticleSystem* fire = damageFireInstance.get();
  if (smoke == nullptr && fire == nullptr) return;
  VEXA_CarController* car = CarController();
  const VEXA_Damage* damage = car != nullptr ? car->Damage().get() : nullptr;
  // Without a damage component smoke and fire are left as they are, neither started nor stopped.
  if (damage == nullptr) return;
  const VEXA_DamageMechanics* mechanics = car->DamageMechanics().get();
  if (smoke != nullptr) {
    // The engine's own zone is used when the mechanics exist. Otherwise the front zone stands in
    // for it.
    float h = damage->GetZoneHealth(mechanics != nullptr ? mechanics->engineZone : VEXA_DamageZone::Front);
    // Heat caps the health value, so an undamaged engine can smoke too. Heat above 0.6 brings the
    // cap below the 0.7 limit, and full heat brings it to 0.5.
    if (mechanics != nullptr) h = std::min(h, 1.0f - 0.5f * mechanics->EngineHeat01());
    if (h < 0.7f) {
      smoke->emission.enabled = true;
      // Smoke gets denser, darker and more opaque as health falls. Health 0.35 gives d = 0.5, rate
      // 17, grey 0.46 and alpha 0.475. Health 0 gives 28, 0.12 and 0.6.
      const float d = Mathf::Clamp01((0.7f - h) / 0.7f);
      smoke->emission.rateOverTimeMultiplier = 6.0f + 22.0f * d;
      const float g = 0.8f - 0.68f * d;
      smoke->main.startColor = platform::Color(g, g, g, 0.35f + 0.25f * d);
      if (!smoke->isPlaying()) smoke->Play(true);
    } else if (smoke->emission.enabled) {
      smoke->emission.enabled = false;
      // Stop is called only when the system has no stop action, because one would run once the
      // system stopped, and this instance is reused when health drops again. Otherwise only
      // emission is turned off.
      if (smoke->main.stopAction == platform::ParticleSystemStopAction::None)
        smoke->Stop(true, platform::ParticleSystemStopBehavior::StopEmitting);
    }
  }
  if (fire != nullptr) {
    // Fire also needs active mechanics, so disabling that component puts it out. The emission flag
    // records the current state, so the loop is started or stopped only on a change.
    const bool burning = mechanics != nullptr && mechanics->isActiveAndEnabled() && mechanics->IsOnFire();
    if (burning && !fire->emission.enabled)
      StartLoop(*fire);
    else if (!burning && fire->emission.enabled)
      StopLoop(*fire);
  }
}

}  // namespace QuorvaneGames
