#pragma once
// VEXA_PrototypeContent: the prototype vehicle templates (the replay probe
// harness takes its test vehicle from here).

#include <vector>

#include "vexa/platform/storage/asset.h"
#include "vexa/platform/storage/template_ref.h"

namespace QuorvaneGames {

class VEXA_PrototypeContent : public platform::Asset {
  PLATFORM_TYPE(VEXA_PrototypeContent, platform::Asset, "QuorvaneGames.VEXA_PrototypeContent", 0)

 public:
  VEXA_PrototypeContent() = default;
  VEXA_PrototypeContent(const VEXA_PrototypeContent&) = default;

  int instanceId = 0;                        // read by nothing
  std::vector<platform::TemplateRef> vehicles;  // templates carrying a VEXA_CarController

  // The stored asset "VEXA_PrototypeContent", loaded on first use and whenever the cache
  // reads absent; nullptr while missing.
  static VEXA_PrototypeContent* Instance();
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS_DERIVED(QuorvaneGames::VEXA_PrototypeContent, platform::Asset, instanceId, vehicles)
