/*
 * Decides whether an entry can be used right now, and carries entry values in and out of one boxed
 * type, so a caller can capture and restore them without knowing the kind of entry. Toggles,
 * sliders and enums box what get returns and unbox it again before calling set. Actions and
 * readouts hold no value: their capture is empty and their restore does nothing.
 */
#include "vexa/featurelab/VEXA_FeatureLabEntry.h"

#include <stdexcept>

#include "vexa/featurelab/VEXA_FeatureLabContext.h"

namespace QuorvaneGames {

namespace {

// The boxed value as T, or an error naming the kind the entry expected.
template <class T>
T FeatureLabUnbox(const VEXA_FeatureLabValue& value, const char* expected) {
  // The held type must match exactly, as nothing is converted: an int 2 given to a slider throws
  // instead of becoming 2.0. The throw comes before set is called, so the world stays unchanged.
  if (const T* held = std::get_if<T>(&value)) return *held;
  throw std::invalid_argument(std::string("the captured value is not ") + expected);
}

}  // namespace

bool VEXA_FeatureLabEntry::IsAvailable(const VEXA_FeatureLabContext* context) const {
  // Without a player vehicle no entry is available, even one that has no test of its own.
  if (context == nullptr || context->V() == nullptr) return false;
  if (availability == nullptr) return true;
  // A test may throw while it looks things up; that counts as unavailable and does not reach the
  // caller.
  try {
    return availability(*context);
  } catch (...) {
    return false;
  }
}

std::optional<VEXA_FeatureLabValue> VEXA_FeatureLabToggle::CaptureValue(const VEXA_FeatureLabContext& context) const {
  return VEXA_FeatureLabValue(get(context));
}
void VEXA_FeatureLabToggle::RestoreValue(const VEXA_FeatureLabContext& context, const VEXA_FeatureLabValue& value) const {
  set(context, FeatureLabUnbox<bool>(value, "a boolean"));
}

std::optional<VEXA_FeatureLabValue> VEXA_FeatureLabSlider::CaptureValue(const VEXA_FeatureLabContext& context) const {
  return VEXA_FeatureLabValue(get(context));
}
void VEXA_FeatureLabSlider::RestoreValue(const VEXA_FeatureLabContext& context, const VEXA_FeatureLabValue& value) const {
  set(context, FeatureLabUnbox<float>(value, "a number"));
}

std::optional<VEXA_FeatureLabValue> VEXA_FeatureLabEnum::CaptureValue(const VEXA_FeatureLabContext& context) const {
  return VEXA_FeatureLabValue(get(context));
}
void VEXA_FeatureLabEnum::RestoreValue(const VEXA_FeatureLabContext& context, const VEXA_FeatureLabValue& value) const {
  set(context, FeatureLabUnbox<int>(value, "an integer"));
}

std::optional<VEXA_FeatureLabValue> VEXA_FeatureLabAction::CaptureValue(const VEXA_FeatureLabContext&) const {
  return std::nullopt;
}
void VEXA_FeatureLabAction::RestoreValue(const VEXA_FeatureLabContext&, const VEXA_FeatureLabValue&) const {}

std::optional<VEXA_FeatureLabValue> VEXA_FeatureLabReadout::CaptureValue(const VEXA_FeatureLabContext&) const {
  return std::nullopt;
}
void VEXA_FeatureLabReadout::RestoreValue(const VEXA_FeatureLabContext&, const VEXA_FeatureLabValue&) const {}

}  // namespace QuorvaneGames
