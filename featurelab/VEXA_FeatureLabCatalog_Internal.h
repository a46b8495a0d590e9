#pragma once
// Helpers the catalog's page builders share: the binding-side look-ups that
// throw an error naming what is missing instead of touching an absent module.

#include <memory>
#include <stdexcept>
#include <string>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/featurelab/VEXA_FeatureLabContext.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames::featurelab_detail {

// The player vehicle; throws when there is none.
inline VEXA_CarController& Vehicle(const VEXA_FeatureLabContext& c) {
  VEXA_CarController* v = c.V();
  if (v == nullptr) throw std::runtime_error("there is no player vehicle");
  return *v;
}

// The module a getter returned; throws naming the module when it is absent.
template <class T>
T& Require(const platform::Ref<T>& module, const char* what) {
  T* present = module.get();
  if (present == nullptr) throw std::runtime_error(std::string(what) + " is missing on the player vehicle");
  return *present;
}

}  // namespace QuorvaneGames::featurelab_detail

namespace QuorvaneGames::featurelab_detail {

// Bindings of a plain field of a module: Resolve finds the module (throwing
// when it is absent), Field names the member. Each instantiation is one
// function, so every build of the catalog shares it.
template <class M>
struct FieldTraits;
template <class C, class T>
struct FieldTraits<T C::*> {
  using type = T;
};

template <auto Resolve, auto Field>
typename FieldTraits<decltype(Field)>::type FieldGet(const VEXA_FeatureLabContext& c) {
  return Resolve(c).*Field;
}

template <auto Resolve, auto Field>
void FieldSet(const VEXA_FeatureLabContext& c, typename FieldTraits<decltype(Field)>::type value) {
  Resolve(c).*Field = value;
}

// A boolean field as the readouts show it: "True" or "False".
template <auto Resolve, auto Field>
std::string FieldBoolText(const VEXA_FeatureLabContext& c) {
  return platform::FormatBool(Resolve(c).*Field);
}

}  // namespace QuorvaneGames::featurelab_detail

namespace QuorvaneGames::featurelab_detail {

// The entry with the self-test's side-state bindings set.
template <class Entry>
std::unique_ptr<Entry> WithSideState(std::unique_ptr<Entry> entry, VEXA_FeatureLabSaveSide save,
                                     VEXA_FeatureLabRestoreSide restore) {
  entry->saveSideState = save;
  entry->restoreSideState = restore;
  return entry;
}

// Every differential's final drive ratio, in array order.
void SaveFinalDrives(const VEXA_FeatureLabContext& c, VEXA_FeatureLabSideState& out);
void RestoreFinalDrives(const VEXA_FeatureLabContext& c, const VEXA_FeatureLabSideState& in);

}  // namespace QuorvaneGames::featurelab_detail
