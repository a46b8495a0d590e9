#pragma once
// VEXA_RebindSaveLoad: the stored input rebindings: loaded when a scene
// starts and saved when the scene manager is disabled (when the settings ask
// for it).

namespace QuorvaneGames {

class VEXA_RebindSaveLoad {
 public:
  // Applies the stored binding overrides to the input actions.
  static void Load();
  // Stores the input actions' binding overrides.
  static void Save();
};

}  // namespace QuorvaneGames
