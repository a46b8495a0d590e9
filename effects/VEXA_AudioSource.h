#pragma once
// VEXA_AudioSource: the factory of vehicle sound objects routed to a mixer
// group.

#include <string>

namespace platform {
class AudioClip;
class AudioMixerGroup;
class AudioSource;
class GameObject;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_AudioSource {
 public:
  // A positional source on a new child object `name` of `owner` (on the
  // vehicle layer) with the given distances (m), volume (0..1), clip,
  // looping, priority (0..256) and mixer group; started when playNow; with
  // destroyAfterFinished its object goes once the clip has played through.
  static platform::AudioSource* NewAudioSource(platform::AudioMixerGroup* group, platform::GameObject& owner,
                                               const std::string& name, float minDistance, float maxDistance,
                                               float volume, platform::AudioClip* clip, bool loop, bool playNow,
                                               bool destroyAfterFinished, int priority = 128);
  static platform::AudioSource* NewAudioSource(platform::GameObject& owner, const std::string& name,
                                               float minDistance, float maxDistance, float volume,
                                               platform::AudioClip* clip, bool loop, bool playNow,
                                               bool destroyAfterFinished, int priority = 128);
};

}  // namespace QuorvaneGames
