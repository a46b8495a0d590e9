#pragma once
// AudioMixer and its groups. A mixer is an asset (resources/<name>.json of
// type "platform.AudioMixer") listing its groups and its exposed float
// parameters:
//
//   {"type": "platform.AudioMixer", "fields": {
//     "groups": [{"name": "Master"}, {"name": "Engine", "parent": "Master", "volume": -3}],
//     "exposedParameters": [{"name": "VEXA_EngineVolume", "value": 0, "group": "Engine"},
//                           {"name": "VEXA_Pitch", "value": 1, "attribute": "pitch"}]}}
//
// The first group is the master; a group whose parent is missing hangs under
// the master. Group objects are made from the records on first use and belong
// to the mixer. A group's volume (dB) scales everything routed through it and
// the groups below it; its pitch scales the playback rate of its sources. The
// mixer's master can be routed into a group of another mixer (its output
// group), whose volume and pitch then apply to all of this mixer.
//
// An exposed parameter drives one attribute ("volume" or "pitch") of one group
// (empty: the master): while it exists the group's attribute is the
// parameter's value. It keeps its authored value until set; clearing it puts
// the authored value back.
//
// A settings field of type AudioMixerGroup* names its group as
// {"mixer": "<mixer asset name>", "group": "<group name>"}.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/storage/asset.h"

namespace platform {

class AudioMixer;

class AudioMixerGroup final : public Object {
  PLATFORM_TYPE(AudioMixerGroup, Object, "platform.AudioMixerGroup", 0)

 public:
  AudioMixerGroup(std::string name, AudioMixer& mixer, AudioMixerGroup* parent);
  AudioMixerGroup(const AudioMixerGroup&) = delete;
  AudioMixerGroup& operator=(const AudioMixerGroup&) = delete;

  // The mixer this group belongs to.
  AudioMixer* audioMixer() const { return mixer_; }
  // The group this one feeds; nullptr for the master group.
  AudioMixerGroup* parent() const { return parent_; }
  // The attributes in force (the record's, or the exposed parameter's).
  float volume() const { return volume_; }  // dB; -80 and below is silent
  float pitch() const { return pitch_; }    // playback-rate factor, >= 0

 private:
  friend class AudioMixer;
  AudioMixer* mixer_;
  AudioMixerGroup* parent_;
  float volume_ = 0.0f;
  float pitch_ = 1.0f;
};

class AudioMixer : public Asset {
  PLATFORM_TYPE(AudioMixer, Asset, "platform.AudioMixer", 0)

 public:
  struct GroupRecord {
    std::string name;
    std::string parent;   // empty: under the master
    float volume = 0.0f;  // dB
    float pitch = 1.0f;   // playback-rate factor
  };
  struct ParameterRecord {
    std::string name;
    float value = 0.0f;               // the authored value (dB for volumes)
    std::string group;                // the group it drives; empty: the master
    std::string attribute = "volume";  // "volume" or "pitch"
  };

  AudioMixer() = default;
  AudioMixer(const AudioMixer& other);
  AudioMixer& operator=(const AudioMixer&) = delete;
  ~AudioMixer() override;

  std::vector<GroupRecord> groups;                 // the first is the master
  std::vector<ParameterRecord> exposedParameters;  // names are unique

  // The group with that name (the first when names repeat), or nullptr.
  AudioMixerGroup* FindGroup(std::string_view name);
  // The first group, or nullptr for a mixer without groups.
  AudioMixerGroup* masterGroup();
  int groupCount();
  AudioMixerGroup* groupAt(int index);

  // Where the master group's output goes: a group of another mixer, or
  // nullptr for the output device.
  AudioMixerGroup* outputAudioMixerGroup() const { return output_->get(); }
  // Routes the master into `group` (nullptr: the device). Refused (false,
  // nothing changed) when the route would lead back into this mixer.
  bool SetOutputAudioMixerGroup(AudioMixerGroup* group);

  // Exposed parameters. False when no parameter has that name.
  bool SetFloat(std::string_view name, float value);
  bool GetFloat(std::string_view name, float& value) const;
  // Back to the authored value.
  bool ClearFloat(std::string_view name);

 private:
  void BuildGroups();
  int ParameterIndex(std::string_view name) const;
  // Puts parameter i's value in force on the group it drives.
  void ApplyParameter(std::size_t i);
  AudioMixerGroup* FindBuilt(std::string_view group) const;

  Transient<std::vector<std::unique_ptr<AudioMixerGroup>>> built_;
  Transient<Ref<AudioMixerGroup>> output_;
  struct ParameterState {
    bool set = false;
    float value = 0.0f;
  };
  mutable Transient<std::vector<ParameterState>> parameters_;
};

// A mixer group by mixer and group name.
template <>
struct JsonCodec<AudioMixerGroup*> {
  static nlohmann::ordered_json Write(AudioMixerGroup* group);
  static void Read(const nlohmann::json& json, AudioMixerGroup*& group, JsonReader& reader);
};

}  // namespace platform

PLATFORM_FIELDS(platform::AudioMixer::GroupRecord, name, parent, volume, pitch)
PLATFORM_FIELDS(platform::AudioMixer::ParameterRecord, name, value, group, attribute)
PLATFORM_FIELDS_DERIVED(platform::AudioMixer, platform::Asset, groups, exposedParameters)
