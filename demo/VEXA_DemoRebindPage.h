#pragma once
// The demo's input-rebinding page, filled in code inside the heads-up
// canvas's "Rebind Inputs" page: one row per rebindable key binding of the
// shipped action asset (throttle, brake, both steering composites, handbrake,
// nitrous and the replay key), each a label with the action's name and a
// button showing the binding; a click on the button waits for the new key
// under a prompt overlay (Escape cancels). A reset button puts every row
// back to its default and a close button leaves the page. The Controls
// card's "Rebind Inputs" button opens it (closing the settings sheet). The
// scene manager's rebinding store keeps the bindings between runs.

namespace QuorvaneGames {

class VEXA_UI_ModernDashboard;
class VEXA_UI_RebindInputReset;

struct VEXA_DemoRebindPage {
  // One row: the action ("Map/Action") and its binding, named by the
  // composite's name or by the authored path.
  struct RowSpec {
    const char* action;
    const char* binding;
  };
  static constexpr RowSpec kRows[] = {
      {"Vehicle/Throttle", "<Keyboard>/w"}, {"Vehicle/Brake", "<Keyboard>/s"},
      {"Vehicle/Steering", "A/D"},          {"Vehicle/Steering", "Arrows"},
      {"Vehicle/Handbrake", "<Keyboard>/space"}, {"Vehicle/NOS", "<Keyboard>/f"},
      {"Optional/Replay", "<Keyboard>/f10"},
  };

  // Fills the dashboard's rebinding page with rows on the registry's action
  // asset and wires the Controls card's button to open it; the reset
  // component it returns lists the rows (nullptr without the page).
  static VEXA_UI_RebindInputReset* Build(VEXA_UI_ModernDashboard& ui);
};

}  // namespace QuorvaneGames
