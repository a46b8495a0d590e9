#pragma once
// The customization page of the demo's heads-up canvas, built in code: a tab
// bar of eight panels (paint, wheels, set-up, upgrades, spoilers, sirens,
// decals, neon), the delete button and a close button.

namespace QuorvaneGames {
class VEXA_UI_ModernDashboard;
}

namespace demo_app {

// Fills the dashboard's customization page; the lists of spoilers, decals
// and neon come from the player car's managers as the page is built.
void AddCustomizationPage(QuorvaneGames::VEXA_UI_ModernDashboard& ui);

}  // namespace demo_app
