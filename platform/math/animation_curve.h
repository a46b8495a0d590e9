#pragma once
// AnimationCurve: a value over time through keys with tangents, evaluated as
// cubic Hermite segments. An infinite tangent makes a segment a step (it
// holds the left key's value). Outside the keys the wrap modes decide: clamp
// to the end value, loop, or ping-pong. No keys evaluate to 0, one key to its
// value everywhere. Evaluate allocates nothing.

#include <initializer_list>
#include <vector>

namespace platform {

// How a curve continues before its first and after its last key.
enum class WrapMode {
  Default = 0,       // as Clamp
  Once = 1,          // as Clamp
  Clamp = 1,         // hold the end key's value
  Loop = 2,          // repeat the key range
  PingPong = 4,      // repeat the key range forwards then backwards
  ClampForever = 8,  // as Clamp
};

struct Keyframe {
  float time = 0.0f;        // s (or any curve unit)
  float value = 0.0f;       // curve value at time
  float inTangent = 0.0f;   // slope arriving at the key, value per time unit
  float outTangent = 0.0f;  // slope leaving the key, value per time unit

  constexpr Keyframe() = default;
  constexpr Keyframe(float time_, float value_) : time(time_), value(value_) {}
  constexpr Keyframe(float time_, float value_, float in, float out)
      : time(time_), value(value_), inTangent(in), outTangent(out) {}
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys are sorted by time (keys with equal times keep their order).
  explicit AnimationCurve(std::vector<Keyframe> keys);
  AnimationCurve(std::initializer_list<Keyframe> keys);

  const std::vector<Keyframe>& keys() const { return keys_; }
  void SetKeys(std::vector<Keyframe> keys);
  int length() const { return static_cast<int>(keys_.size()); }
  const Keyframe& operator[](int index) const { return keys_[static_cast<std::size_t>(index)]; }

  WrapMode preWrapMode() const { return preWrapMode_; }
  void SetPreWrapMode(WrapMode mode) { preWrapMode_ = mode; }
  WrapMode postWrapMode() const { return postWrapMode_; }
  void SetPostWrapMode(WrapMode mode) { postWrapMode_ = mode; }

  float Evaluate(float time) const;

  // Inserts a key with smoothed tangents; the index it landed at, or -1 when
  // a key already sits at that time.
  int AddKey(float time, float value);
  // Inserts the key as given; -1 when a key already sits at its time.
  int AddKey(const Keyframe& key);
  // Replaces the key at index and re-sorts; when another key already sits at
  // key.time, the moved key keeps its old time. The key's new index, or -1
  // for an index out of range.
  int MoveKey(int index, const Keyframe& key);
  // Removes the key at index; an index out of range changes nothing.
  void RemoveKey(int index);
  void ClearKeys() { keys_.clear(); }
  // Sets the key's in and out tangents to one slope blended from the slopes
  // towards its neighbours: weight 0 averages them, 1 takes the left one,
  // -1 the right one. An end key takes the slope to its only neighbour.
  void SmoothTangents(int index, float weight);

  // A straight line between two keys (one key when the times are equal).
  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  // An ease in and out between two keys with flat tangents.
  static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
  static AnimationCurve Constant(float timeStart, float timeEnd, float value);

 private:
  float WrapTime(float time, WrapMode mode) const;
  void Sort();
  int InsertAt(std::vector<Keyframe>::iterator at, const Keyframe& key);

  std::vector<Keyframe> keys_;
  WrapMode preWrapMode_ = WrapMode::ClampForever;
  WrapMode postWrapMode_ = WrapMode::ClampForever;
};

}  // namespace platform
