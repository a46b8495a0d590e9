#pragma once
// LindmoorPropEffects: the sounds and water of a breakable prop. An impact
// plays the next clip of the prop's material bank on a one-shot object at
// the prop (removed by LindmoorImpactVoice once it has played), louder for
// faster hits; a hydrant with a water loop and a water material also starts
// its spray at the broken pipe. Banks are drawn through shared shuffle bags,
// one per ordered bank, so props with the same bank play its clips in
// shuffled cycles between them and never the same clip twice in a row.

#include <cstdint>
#include <map>
#include <vector>

#include "vexa/platform/math/animation_curve.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class AudioClip;
class AudioMixerGroup;
class AudioSource;
class GameObject;
class Material;
}  // namespace platform

namespace QuorvaneGames {

class LindmoorHydrantSpray;

class LindmoorPropEffects : public platform::Behaviour {
  PLATFORM_TYPE(LindmoorPropEffects, platform::Behaviour, "QuorvaneGames.LindmoorPropEffects", 0)

 public:
  static constexpr const char* ImpactPrefix = "Prop impact | ";
  static constexpr const char* WaterPrefix = "Hydrant water | ";
  static constexpr float MinDistance = 4.0f;   // m of full volume
  static constexpr float MaxDistance = 45.0f;  // m, silent beyond

  // One shuffle bag: the clips still to play in this cycle, drawn from the
  // back, and the clip drawn last.
  struct Bag {
    std::vector<platform::Ref<platform::AudioClip>> remaining;
    platform::Ref<platform::AudioClip> last;
  };

  LindmoorPropEffects() = default;
  LindmoorPropEffects(const LindmoorPropEffects&) = default;

  std::vector<platform::Ref<platform::AudioClip>> impactClips;  // the material's ordered bank
  std::vector<platform::Ref<platform::AudioClip>> waterLoops;   // hydrants only
  platform::Ref<platform::AudioMixerGroup> output;
  platform::Ref<platform::Material> waterMaterial;  // soft transparent particles for the spray
  platform::Vector3 pipeLocalPosition;              // where the spray stays when the hydrant flies off
  float impactVolume = 0.75f;                       // 0..0.9, before speed scaling and ±10 %
  float waterDuration = 20.0f;                      // s of water (at least 4)

  // The impact sound and water of a hit at `speed` m/s (only while playing).
  void PlayImpact(float speed);

  platform::AudioSource* LastImpact() const;
  LindmoorHydrantSpray* LastSpray() const;

  // The next clip of `clips` from the bag shared by every equal ordered
  // bank; nullptr for a bank without a clip.
  static platform::AudioClip* Next(const std::vector<platform::Ref<platform::AudioClip>>& clips);
  // The roll-off every prop sound uses: full volume to 4 m, then 4 m /
  // distance, silent at 45 m (distance as a share of the maximum).
  static const platform::AnimationCurve& DistanceRolloff();
  // A fully positional prop sound on `on`, not yet playing.
  static platform::AudioSource* AddPropSound(platform::GameObject& on, platform::AudioClip* clip,
                                             platform::AudioMixerGroup* mixer, float volume, float pitch, bool loop);
  // low + (high - low) × a uniform number of the shared random source.
  static float Variation(float low, float high);
  // The shared bags, emptied once per runtime.
  static std::size_t BankCount();
  static void ResetStatics();

 private:
  platform::Transient<platform::Ref<platform::AudioSource>> lastImpact_;
  platform::Transient<platform::Ref<LindmoorHydrantSpray>> lastSpray_;
};

}  // namespace QuorvaneGames
