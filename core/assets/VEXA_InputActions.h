#pragma once
// VEXA_InputActions: holds the input-action asset with all vehicle control
// bindings, read by the input manager and the rebinding store.

#include "vexa/platform/input/input_action_asset.h"
#include "vexa/platform/storage/asset.h"

namespace QuorvaneGames {

class VEXA_InputActions : public platform::Asset {
  PLATFORM_TYPE(VEXA_InputActions, platform::Asset, "QuorvaneGames.VEXA_InputActions", 0)

 public:
  VEXA_InputActions() = default;
  VEXA_InputActions(const VEXA_InputActions&) = default;

  platform::InputActionAsset* inputActions = nullptr;  // the vehicle control bindings

  // The stored asset "VEXA_InputActions", loaded on first use and whenever the cache
  // reads absent; nullptr while missing.
  static VEXA_InputActions* Instance();
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS_DERIVED(QuorvaneGames::VEXA_InputActions, platform::Asset, inputActions)
