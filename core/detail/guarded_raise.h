#pragma once
// A bus raise made by a component in the middle of its own work. A raise
// catches nothing, so a handler of a game script that throws ends that raise;
// the raising component logs the exception with itself as context and goes
// on with its work, so its own state stays whole.

#include <exception>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/scene/object.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames::detail {

template <class Raise>
void GuardedRaise(const platform::Object& raiser, Raise&& raise) {
  try {
    raise();
  } catch (const std::exception& e) {
    platform::Debug::LogException(e, platform::Ref<const platform::Object>(&raiser));
  } catch (...) {
    platform::Debug::LogUnknownException(platform::Ref<const platform::Object>(&raiser));
  }
}

}  // namespace QuorvaneGames::detail
