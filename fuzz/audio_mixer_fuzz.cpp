// Fuzz target for audio mixer assets read from the resources folder (see
// resource_asset_fuzz.h): every loaded mixer builds its groups, routes and
// exposed parameters; parents that name each other or nothing must still give
// a tree under the master, and routing the master into its own mixer is refused.
#include <cmath>

#include "fuzz/resource_asset_fuzz.h"
#include "vexa/platform/audio/audio_mixer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::LoadEachAs<platform::AudioMixer>(data, size, [](platform::AudioMixer& mixer) {
    const int count = mixer.groupCount();
    platform::AudioMixerGroup* master = mixer.masterGroup();
    if ((count > 0) != (master != nullptr)) std::abort();
    for (int i = 0; i < count; ++i) {
      platform::AudioMixerGroup* group = mixer.groupAt(i);
      if (group == nullptr || group->audioMixer() != &mixer) std::abort();
      // Every group reaches the master within as many steps as there are groups.
      int steps = 0;
      for (const platform::AudioMixerGroup* up = group; up != master; up = up->parent())
        if (up == nullptr || ++steps > count) std::abort();
    }
    for (const platform::AudioMixer::GroupRecord& record : mixer.groups) (void)mixer.FindGroup(record.name);
    for (const platform::AudioMixer::ParameterRecord& parameter : mixer.exposedParameters) {
      float value = 0.0f;
      if (!mixer.GetFloat(parameter.name, value)) std::abort();
      (void)mixer.SetFloat(parameter.name, 3.0f);
      (void)mixer.ClearFloat(parameter.name);
    }
    if (master != nullptr && mixer.SetOutputAudioMixerGroup(master)) std::abort();
  });
  return 0;
}
