#pragma once
// VEXA_DemoContent: authoring bookkeeping of the demo content; nothing reads it
// at run time.

#include <vector>

#include "vexa/platform/storage/asset.h"
#include "vexa/platform/storage/template_ref.h"

namespace QuorvaneGames {

class VEXA_DemoContent : public platform::Asset {
  PLATFORM_TYPE(VEXA_DemoContent, platform::Asset, "QuorvaneGames.VEXA_DemoContent", 0)

 public:
  VEXA_DemoContent() = default;
  VEXA_DemoContent(const VEXA_DemoContent&) = default;

  int instanceId = 0;
  bool dontAskDemoContent = false;
  std::vector<platform::TemplateRef> content;  // the demo content objects

  // The stored asset "VEXA_DemoContent", loaded on first use and whenever the cache
  // reads absent; nullptr while missing.
  static VEXA_DemoContent* Instance();
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS_DERIVED(QuorvaneGames::VEXA_DemoContent, platform::Asset, instanceId, dontAskDemoContent, content)
