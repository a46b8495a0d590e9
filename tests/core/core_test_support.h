#pragma once
// Shared set-up of the core suites: a fresh runtime whose resources come from
// a temporary folder the test writes asset files into.

#include <fstream>
#include <string>

#include "vexa/platform/storage/resources.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_folder.h"

namespace core_test {

class CoreTest : public platform_test::RuntimeTest {
 protected:
  CoreTest() { platform::ResourceStore::Current()->SetRoot(resources_.path()); }

  // Writes resources/<name>.json.
  void WriteAsset(const std::string& name, const std::string& text) {
    std::ofstream(resources_ / (name + ".json"), std::ios::binary) << text;
  }
  // A settings asset with the given fields (a JSON object's members).
  void WriteSettings(const std::string& fields) {
    WriteAsset("VEXA_Settings", R"({"type": "QuorvaneGames.VEXA_Settings", "fields": {)" + fields + "}}");
  }

  platform_test::TempFolder resources_;
};

}  // namespace core_test
