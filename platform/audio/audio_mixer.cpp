/*
 * Turns a mixer's authored records into live group objects on demand and pushes parameter values
 * onto them. Group lookups, SetFloat and ClearFloat call BuildGroups first; once groups exist it
 * returns at once, so later edits to the group records do not reach them. Parameter overrides sit
 * in an array parallel to exposedParameters, matched by index. The JSON codec saves a group as two
 * names and resolves them through FindGroup.
 */
#include "vexa/platform/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/app/debug.h"

namespace platform {

AudioMixerGroup::AudioMixerGroup(std::string name, AudioMixer& mixer, AudioMixerGroup* parent)
    : Object(std::move(name)), mixer_(&mixer), parent_(parent) {}

// Copies only the authored records. Built groups point back at their own mixer, so the copy makes
// its own; its route and overrides start empty.
AudioMixer::AudioMixer(const AudioMixer& other)
    : Asset(other), groups(other.groups), exposedParameters(other.exposedParameters) {}

AudioMixer::~AudioMixer() = default;

void AudioMixer::BuildGroups() {
  if (!built_->empty() || groups.empty()) return;
  auto& built = built_.get();
  built.reserve(groups.size());
  // Parents are looked up among the groups made so far, so a record may only
  // name a group listed before it; anything else hangs under the master.
  for (const GroupRecord& record : groups) {
    AudioMixerGroup* parent = nullptr;
    // The first record gets no parent, whatever it names. Parents precede their children, so
    // parent chains cannot loop and end at the first group.
    if (!built.empty()) {
      parent = built.front().get();
      for (const auto& g : built)
        if (g->name() == record.parent) {
          parent = g.get();
          break;
        }
    }
    built.push_back(std::make_unique<AudioMixerGroup>(record.name, *this, parent));
    // Non-finite values fall back to neutral, 0 dB and factor 1. A negative pitch becomes 0.
    built.back()->volume_ = std::isfinite(record.volume) ? record.volume : 0.0f;
    built.back()->pitch_ = std::isfinite(record.pitch) ? std::max(0.0f, record.pitch) : 1.0f;
  }
  // Needs all groups in place, since a parameter may drive any of them. If two drive the same
  // attribute, the later one wins here.
  for (std::size_t i = 0; i < exposedParameters.size(); ++i) {
    const ParameterRecord& p = exposedParameters[i];
    if (p.attribute != "volume" && p.attribute != "pitch")
      Debug::LogWarning("AudioMixer '" + name() + "': the exposed parameter '" + p.name + "' names the attribute '" +
                        p.attribute + "'; only \"volume\" and \"pitch\" can be driven, so it drives nothing.");
    else if (!p.group.empty() && FindBuilt(p.group) == nullptr)
      Debug::LogWarning("AudioMixer '" + name() + "': the exposed parameter '" + p.name + "' names no group of it ('" +
                        p.group + "'), so it drives nothing.");
    // Also runs after a warning; ApplyParameter skips unknown groups and attributes itself.
    ApplyParameter(i);
  }
}

AudioMixerGroup* AudioMixer::FindBuilt(std::string_view group) const {
  for (const auto& g : built_.get())
    if (g->name() == group) return g.get();
  return nullptr;
}

void AudioMixer::ApplyParameter(std::size_t i) {
  const ParameterRecord& p = exposedParameters[i];
  if (built_->empty()) return;
  AudioMixerGroup* g = p.group.empty() ? built_->front().get() : FindBuilt(p.group);
  if (g == nullptr) return;
  float value = p.value;
  // The override array stays empty until a name lookup sizes it, so the index may lie past its
  // end; the authored value then applies.
  if (i < parameters_->size() && (*parameters_)[i].set) value = (*parameters_)[i].value;
  // NaN or infinity leaves the attribute at its last value.
  if (!std::isfinite(value)) return;
  if (p.attribute == "volume")
    g->volume_ = value;
  else if (p.attribute == "pitch")
    g->pitch_ = std::max(0.0f, value);
}

AudioMixerGroup* AudioMixer::FindGroup(std::string_view group) {
  BuildGroups();
  return FindBuilt(group);
}

AudioMixerGroup* AudioMixer::masterGroup() {
  BuildGroups();
  return built_->empty() ? nullptr : built_->front().get();
}

int AudioMixer::groupCount() {
  BuildGroups();
  return static_cast<int>(built_->size());
}

AudioMixerGroup* AudioMixer::groupAt(int index) {
  BuildGroups();
  if (index < 0 || index >= static_cast<int>(built_->size())) return nullptr;
  return (*built_)[static_cast<std::size_t>(index)].get();
}

bool AudioMixer::SetOutputAudioMixerGroup(AudioMixerGroup* group) {
  // Walk the chain of mixers the new route would feed; reaching this mixer
  // again would be a loop. A chain can be no longer than the number of
  // mixers, and each step moves to a different mixer, so it ends.
  for (AudioMixerGroup* g = group; g != nullptr;) {
    AudioMixer* next = g->audioMixer();
    // If B already feeds A, routing A into B visits B, then A, and is refused with the old route
    // kept. A group of this mixer fails at the first step; null skips the loop and clears the
    // route.
    if (next == this) return false;
    g = next->outputAudioMixerGroup();
  }
  output_.get() = Ref<AudioMixerGroup>(group);
  return true;
}

int AudioMixer::ParameterIndex(std::string_view name) const {
  for (std::size_t i = 0; i < exposedParameters.size(); ++i)
    if (exposedParameters[i].name == name) {
      // Keeps one entry per record so callers can index unchecked. Overrides follow position, not
      // name, if records are reordered.
      if (parameters_->size() != exposedParameters.size()) parameters_->resize(exposedParameters.size());
      return static_cast<int>(i);
    }
  return -1;
}

bool AudioMixer::SetFloat(std::string_view name, float value) {
  const int i = ParameterIndex(name);
  if (i < 0) return false;
  (*parameters_)[static_cast<std::size_t>(i)] = {true, value};
  // The override is stored first, so a first build already uses it; with groups already built,
  // only ApplyParameter delivers it.
  BuildGroups();
  ApplyParameter(static_cast<std::size_t>(i));
  return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& value) const {
  const int i = ParameterIndex(name);
  if (i < 0) return false;
  const ParameterState& state = (*parameters_)[static_cast<std::size_t>(i)];
  // Reports the raw value: after setting a pitch of -0.5 this gives -0.5, while the group plays at
  // 0.
  value = state.set ? state.value : exposedParameters[static_cast<std::size_t>(i)].value;
  return true;
}

bool AudioMixer::ClearFloat(std::string_view name) {
  const int i = ParameterIndex(name);
  if (i < 0) return false;
  (*parameters_)[static_cast<std::size_t>(i)] = {};
  // With the override gone, ApplyParameter falls back to the record's value.
  BuildGroups();
  ApplyParameter(static_cast<std::size_t>(i));
  return true;
}

nlohmann::ordered_json JsonCodec<AudioMixerGroup*>::Write(AudioMixerGroup* group) {
  if (group == nullptr || group->audioMixer() == nullptr) return nullptr;
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["mixer"] = group->audioMixer()->name();
  out["group"] = group->name();
  return out;
}

void JsonCodec<AudioMixerGroup*>::Read(const nlohmann::json& json, AudioMixerGroup*& group, JsonReader& reader) {
  if (json.is_null()) {
    group = nullptr;
    return;
  }
  const auto mixerName = json.is_object() ? json.find("mixer") : json.end();
  const auto groupName = json.is_object() ? json.find("group") : json.end();
  // Malformed input leaves the caller's group untouched, whereas an unknown mixer or group name
  // sets it to null.
  if (mixerName == json.end() || groupName == json.end() || !mixerName->is_string() || !groupName->is_string())
    return reader.Expected("an object with \"mixer\" and \"group\" names", json);
  const std::string& mixer = mixerName->get_ref<const std::string&>();
  const std::string& name = groupName->get_ref<const std::string&>();
  // The cast is unchecked and relies on the kind passed to the loader.
  auto* owner = static_cast<AudioMixer*>(detail::LoadReferencedAsset(mixer, detail::KindOf<AudioMixer>()));
  if (owner == nullptr) {
    group = nullptr;
    return reader.Fail("no asset " + LogQuoted(mixer) + " of type platform.AudioMixer");
  }
  group = owner->FindGroup(name);
  if (group == nullptr) reader.Fail("the mixer " + LogQuoted(mixer) + " has no group " + LogQuoted(name));
}

}  // namespace platform
