#include "apps/vexa-demo/layout_editor.h"

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/demo/VEXA_DemoHud.h"
#include "vexa/drivers/mobile/VEXA_UI_MobileLayoutManager.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"

namespace demo_app {

namespace {

using QuorvaneGames::VEXA_UI_MobileLayoutManager;

// U toggles editing while the touch controls are on (or to leave editing);
// one toggle per press.
class LayoutEditKey : public platform::Behaviour {
  PLATFORM_TYPE(LayoutEditKey, platform::Behaviour, "Demo.LayoutEditKey", 0)

 public:
  LayoutEditKey() = default;
  LayoutEditKey(const LayoutEditKey&) = default;

  platform::Ref<VEXA_UI_MobileLayoutManager> editor;

 protected:
  void Update() override {
    const platform::Keyboard* keys = platform::Keyboard::current();
    VEXA_UI_MobileLayoutManager* layout = editor.get();
    if (keys == nullptr || layout == nullptr) return;
    const bool down = (*keys)[platform::Key::U].isPressed();
    const bool pressed = down && !held_;
    held_ = down;
    if (!pressed) return;
    const QuorvaneGames::VEXA_Settings* settings = QuorvaneGames::VEXA_RuntimeSettings::VEXASettingsInstance();
    if (layout->IsEditing || (settings != nullptr && settings->mobileControllerEnabled)) layout->ToggleEditMode();
  }

 private:
  bool held_ = false;
};

}  // namespace

void AddLayoutEditor(platform::GameObject& canvas) {
  platform::GameObject* overlay = platform::GameObject::Create("Layout Editor Overlay", &canvas.transform());
  // On a plate in the middle of the view, a little above the centre: the
  // driving HUD keeps the middle clear at every screen size, so nothing of it
  // (the button row, the gauges in the top corner while the touch controls
  // are on) covers the hint.
  overlay->AddComponent<platform::RectTransform>()->SetLayout({0.5f, 0.6f}, {0.5f, 0.6f}, {0.5f, 0.5f}, {}, {0, 56});
  QuorvaneGames::VEXA_DemoHud::TextPlate(*overlay, "Drag the controls where you want them. Press U when done.", 28.0f,
                                         platform::Color(1.0f, 1.0f, 1.0f, 0.95f));

  platform::GameObject* object = platform::GameObject::Create("Layout Editor");
  object->SetActive(false);
  auto* editor = object->AddComponent<VEXA_UI_MobileLayoutManager>();
  editor->editorOverlay = overlay;
  object->AddComponent<LayoutEditKey>()->editor = editor;
  object->SetActive(true);  // wakes: finds the controls below the touch canvas
}

}  // namespace demo_app
