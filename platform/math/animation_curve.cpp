/*
 * Evaluates a keyed curve by wrapping the time into the key range, finding the two neighbouring
 * keys with a binary search and blending them with a cubic Hermite polynomial. The search only
 * works while keys_ is sorted by time, so the constructors and SetKeys sort, while AddKey and
 * MoveKey look up the insertion point and go through InsertAt. Bulk input may hold several keys at
 * one time, but AddKey refuses a second one. Inserting, moving or removing a key shifts indices,
 * so callers should go on with the index a method returns.
 */
#include "vexa/platform/math/animation_curve.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/math/mathf.h"

namespace platform {
namespace {

bool EarlierKey(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

// Slope between two keys, 0 when they share a time.
float Slope(const Keyframe& from, const Keyframe& to) {
  const float dt = to.time - from.time;
  return dt != 0.0f ? (to.value - from.value) / dt : 0.0f;
}

float Hermite(const Keyframe& lhs, const Keyframe& rhs, float time) {
  const float dt = rhs.time - lhs.time;
  // Tested before any arithmetic: an infinite tangent times a zero weight would give NaN, and a
  // zero dt would divide by zero.
  if (dt == 0.0f || !std::isfinite(lhs.outTangent) || !std::isfinite(rhs.inTangent)) {
    return lhs.value;  // a step
  }
  const float t = (time - lhs.time) / dt;
  // Tangents are per time unit while t runs from 0 to 1, so they are scaled by the segment length:
  // slope 2 over 0.5 s gives 1.
  const float m0 = lhs.outTangent * dt;
  const float m1 = rhs.inTangent * dt;
  const float t2 = t * t;
  const float t3 = t2 * t;
  // The weights of the two values sum to 1. At t = 0.5 the four weights are 0.5, 0.125, 0.5 and
  // -0.125.
  const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
  const float h10 = t3 - 2.0f * t2 + t;
  const float h01 = -2.0f * t3 + 3.0f * t2;
  const float h11 = t3 - t2;
  return h00 * lhs.value + h10 * m0 + h01 * rhs.value + h11 * m1;
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { Sort(); }

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) : keys_(keys) { Sort(); }

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  keys_ = std::move(keys);
  Sort();
}

int AnimationCurve::InsertAt(std::vector<Keyframe>::iterator at, const Keyframe& key) {
  // Take the iterator first: insert may reallocate, so begin() must be read after it.
  const auto inserted = keys_.insert(at, key);
  return static_cast<int>(inserted - keys_.begin());
}

void AnimationCurve::Sort() { std::stable_sort(keys_.begin(), keys_.end(), EarlierKey); }

// Needs at least one key. With keys from 1 to 3, time 3.5 loops to 1.5 and ping-pongs to 2.5. When
// all keys share one time the range is 0 and each mode gives that time.
float AnimationCurve::WrapTime(float time, WrapMode mode) const {
  const float start = keys_.front().time;
  const float range = keys_.back().time - start;
  switch (mode) {
    case WrapMode::Loop: return start + Mathf::Repeat(time - start, range);
    case WrapMode::PingPong: return start + Mathf::PingPong(time - start, range);
    default: return Mathf::Clamp(time, start, keys_.back().time);
  }
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  if (keys_.size() == 1) return keys_.front().value;
  if (time < keys_.front().time) time = WrapTime(time, preWrapMode_);
  if (time > keys_.back().time) time = WrapTime(time, postWrapMode_);
  // Besides holding the first value, this guarantees that the search below lands past the first
  // key, so next - 1 is valid.
  if (time <= keys_.front().time) return keys_.front().value;
  // The first key after time; time lies in (key before it, it].
  const auto next = std::upper_bound(keys_.begin(), keys_.end(), Keyframe(time, 0.0f), EarlierKey);
  // Reached at exactly the last key's time, and for a NaN time, which compares false everywhere.
  if (next == keys_.end()) return keys_.back().value;
  return Hermite(*(next - 1), *next, time);
}

int AnimationCurve::AddKey(const Keyframe& key) {
  // The lower bound is the first key not earlier than the new one, so it is the only place to look
  // for an equal time.
  const auto at = std::lower_bound(keys_.begin(), keys_.end(), key, EarlierKey);
  if (at != keys_.end() && at->time == key.time) return -1;
  return InsertAt(at, key);
}

int AnimationCurve::AddKey(float time, float value) {
  const int index = AddKey(Keyframe(time, value));
  // Only the new key is smoothed; its neighbours keep the tangents they had.
  if (index >= 0) SmoothTangents(index, 0.0f);
  return index;
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
  if (index < 0 || index >= length()) return -1;
  Keyframe moved = key;
  const float oldTime = keys_[static_cast<std::size_t>(index)].time;
  // Erased before the clash test so the key cannot clash with itself, for example when only its
  // value changes.
  keys_.erase(keys_.begin() + index);
  const bool taken = std::any_of(keys_.begin(), keys_.end(),
                                 [&](const Keyframe& k) { return k.time == moved.time; });
  // Only the time falls back; the value and tangents still come from the argument. With keys at 0,
  // 1 and 2, moving the first to 2 leaves it at 0 with its new value.
  if (taken) moved.time = oldTime;
  const auto at = std::lower_bound(keys_.begin(), keys_.end(), moved, EarlierKey);
  return InsertAt(at, moved);
}

void AnimationCurve::RemoveKey(int index) {
  if (index < 0 || index >= length()) return;
  keys_.erase(keys_.begin() + index);
}

void AnimationCurve::SmoothTangents(int index, float weight) {
  if (index < 0 || index >= length()) return;
  Keyframe& key = keys_[static_cast<std::size_t>(index)];
  float slope = 0.0f;
  // A lone key has no neighbour and gets flat tangents.
  if (keys_.size() >= 2) {
    if (index == 0) {
      slope = Slope(key, keys_[1]);
    } else if (index == length() - 1) {
      slope = Slope(keys_[static_cast<std::size_t>(index - 1)], key);
    } else {
      const float left = Slope(keys_[static_cast<std::size_t>(index - 1)], key);
      const float right = Slope(key, keys_[static_cast<std::size_t>(index + 1)]);
      // The two factors sum to 1. Weight 0.5 with slopes 2 and 4 gives 0.75 * 2 + 0.25 * 4 = 2.5.
      slope = (1.0f + weight) * 0.5f * left + (1.0f - weight) * 0.5f * right;
    }
  }
  key.inTangent = slope;
  key.outTangent = slope;
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, valueStart)});
  // With both facing tangents equal to the overall slope, the cubic reduces to a line: from (0, 0)
  // to (2, 10) the tangent is 5 and time 1 gives 5.
  const float tangent = (valueEnd - valueStart) / (timeEnd - timeStart);
  return AnimationCurve({Keyframe(timeStart, valueStart, 0.0f, tangent),
                         Keyframe(timeEnd, valueEnd, tangent, 0.0f)});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, valueStart)});
  return AnimationCurve({Keyframe(timeStart, valueStart, 0.0f, 0.0f),
                         Keyframe(timeEnd, valueEnd, 0.0f, 0.0f)});
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
  return AnimationCurve({Keyframe(timeStart, value, 0.0f, 0.0f), Keyframe(timeEnd, value, 0.0f, 0.0f)});
}

}  // namespace platform
