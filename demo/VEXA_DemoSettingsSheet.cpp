/*
 * Builds the settings sheet under the heads-up canvas, offers lookups into it and adds the
 * interface themes. Build creates the header, navigation, scrolling cards, action bar and footer,
 * mostly with placeholder rectangles, and hands them to a VEXA_UI_SettingsLayout that arranges
 * them. The rows' value slots are left empty; Card and RowValue find the places by the object
 * names Build gave them, so those names act as keys. Plates and theme pairs draw on one set of
 * generated textures that lives as long as the process. AddThemes pairs the plain pictures with
 * those of each look.
 */
#include "vexa/demo/VEXA_DemoSettingsSheet.h"

#include <algorithm>
#include <memory>
#include <string>

#include "vexa/platform/math/color.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"
#include "vexa/ui/VEXA_UI_SettingsLayout.h"
#include "vexa/ui/VEXA_UI_Theme.h"

namespace QuorvaneGames {

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vector2;

const Color kSheetPanel(0.08f, 0.08f, 0.10f, 0.94f);
const Color kSheetCard(0.12f, 0.12f, 0.15f, 0.92f);
const Color kSheetButton(0.16f, 0.15f, 0.19f, 0.95f);
const Color kSheetText(0.95f, 0.95f, 0.95f, 1.0f);
const Color kSheetDim(0.68f, 0.68f, 0.70f, 1.0f);
const Color kSheetAccent(1.0f, 0.506f, 0.0f, 1.0f);

// The looks of the generated pictures: white, so the images' colours tint them.
enum class SheetLook { Plain, Slate, Outline };

// A 16 x 16 picture sliced by a 5-pixel border: a plain plate with softened
// corners, a plate shaded from top to bottom with a bright top edge, or a
// see-through plate with a bright 2-pixel rim. Buttons get a darker bottom
// line in every look, so a button never reads as a panel.
std::unique_ptr<platform::Texture2D> SheetPicture(SheetLook look, bool button) {
  constexpr int kSide = 16;
  auto texture = std::make_unique<platform::Texture2D>(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // Clearing just the four outermost pixels is enough to soften the corners.
      const bool corner = (x == 0 || x == kSide - 1) && (y == 0 || y == kSide - 1);
      // The rim is 2 pixels wide and lies within the 5-pixel slicing border, so its thickness does
      // not stretch with the plate.
      const bool rim = x < 2 || y < 2 || x >= kSide - 2 || y >= kSide - 2;
      float shade = 1.0f, alpha = corner ? 0.0f : 1.0f;
      // Row 0 is the bottom. The shade climbs from 0.7 there to 0.7 + 0.2 * 13 / 16 = 0.8625 in
      // row 13, and rows 14 and 15 are full white.
      if (look == SheetLook::Slate) shade = y >= kSide - 2 ? 1.0f : 0.7f + 0.2f * static_cast<float>(y) / kSide;
      if (look == SheetLook::Outline && !rim) alpha = 0.35f;
      // Multiplies whatever the look chose, so the line is 0.6 on a plain button and 0.7 * 0.6 =
      // 0.42 on a slate one.
      if (button && y == 0 && !corner) shade *= 0.6f;
      texture->SetPixel(x, y, Color(shade, shade, shade, alpha));
    }
  // SetPixel changes only the texture's pixel data in memory; Apply makes the changes take effect
  // for drawing.
  texture->Apply();
  return texture;
}

// Owns the textures. Sprites hold plain pointers to them, so this object must outlive every sprite
// made from it.
struct SheetPictures {
  std::unique_ptr<platform::Texture2D> panel[3], button[3];  // by SheetLook
};

// Made once per process; the sprites of the sheet and the themes borrow them.
const SheetPictures& ThePictures() {
  // A function-local static is initialised on the first call, exactly once even with several
  // threads, and stays until the program ends, which keeps the borrowed pointers valid.
  static const SheetPictures pictures = [] {
    SheetPictures p;
    // The index is cast to SheetLook, so this bound and the array sizes have to grow together with
    // the enum.
    for (int i = 0; i < 3; ++i) {
      p.panel[i] = SheetPicture(static_cast<SheetLook>(i), false);
      p.button[i] = SheetPicture(static_cast<SheetLook>(i), true);
    }
    return p;
  }();
  return pictures;
}

platform::Sprite SheetSprite(const platform::Texture2D* texture) {
  platform::Sprite sprite = platform::Sprite::Create(texture);
  // Matches the 5-pixel border of the pictures: corners keep their size and only the middle
  // stretches.
  sprite.border = {5, 5, 5, 5};
  return sprite;
}

platform::Sprite SheetPanelSprite(SheetLook look) { return SheetSprite(ThePictures().panel[static_cast<int>(look)].get()); }
platform::Sprite SheetButtonSprite(SheetLook look) { return SheetSprite(ThePictures().button[static_cast<int>(look)].get()); }

// The 100 x 40 size is a placeholder, for the layout or a later SetLayout to replace.
GameObject* SheetRect(GameObject& parent, const std::string& name) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  // Placed from the parent's top-left corner, as the layout places it.
  object->AddComponent<platform::RectTransform>()->SetLayout({0, 1}, {0, 1}, {0, 1}, {}, {100, 40});
  return object;
}

platform::Image* SheetPlate(GameObject& object, Color color, bool button) {
  auto* image = object.AddComponent<platform::Image>();
  // Plates start with the plain picture, whatever theme is chosen. The themes name that picture as
  // the one to replace, so a plate made with another look would have no matching pair.
  image->sprite = button ? SheetButtonSprite(SheetLook::Plain) : SheetPanelSprite(SheetLook::Plain);
  // Without slicing, the 16 x 16 picture would be stretched as a whole, borders included.
  image->type = platform::Image::Type::Sliced;
  image->color = color;
  return image;
}

platform::Text* SheetText(GameObject& object, const std::string& text, float size, bool bold,
                          platform::TextAnchor alignment = platform::TextAnchor::MiddleCenter, Color color = kSheetText) {
  auto* label = object.AddComponent<platform::Text>();
  label->text = text;
  label->fontSize = size;
  label->bold = bold;
  label->alignment = alignment;
  label->color = color;
  return label;
}

// A text filling a new child of `parent`.
platform::Text* SheetCaption(GameObject& parent, const std::string& text, float size, bool bold = true) {
  // The text goes on a child of its own, because the button's object already carries the plate as
  // its graphic.
  GameObject* object = GameObject::Create("Label", &parent.transform());
  object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  return SheetText(*object, text, size, bold);
}

platform::Button* SheetButton(GameObject& parent, const std::string& name, const std::string& caption, float size) {
  GameObject* object = SheetRect(parent, name);
  platform::Image* plate = SheetPlate(*object, kSheetButton, true);
  plate->raycastTarget = true;
  auto* button = object->AddComponent<platform::Button>();
  button->targetGraphic = plate;
  SheetCaption(*object, caption, size);
  return button;
}

// Runs the sheet's SelectCategory with its index when its button is clicked.
class SheetCategoryPick : public platform::Behaviour {
  PLATFORM_TYPE(SheetCategoryPick, platform::Behaviour, "Demo.SheetCategoryPick", 0)

 public:
  SheetCategoryPick() = default;
  SheetCategoryPick(const SheetCategoryPick&) = default;

  platform::Ref<VEXA_UI_SettingsLayout> layout;
  // The click event passes no argument, so each button keeps its category's index here.
  int index = 0;
  void Pick() {
    if (VEXA_UI_SettingsLayout* sheet = layout.get()) sheet->SelectCategory(index);
  }
};

// `category` has to equal an entry of kCategories, or no card takes the row. `row` becomes the
// object name that RowValue looks up, while `label` is just what the player reads: "Gauge" gives
// "Row_Gauge", shown as "Gauge style".
struct SheetRowSpec {
  const char* category;
  const char* row;
  const char* label;
};
// Rows appear on their card in this order. A category without an entry here gets a card holding
// its description alone.
constexpr SheetRowSpec kSheetRows[] = {
    {"Audio", "Sound", "Sound"},           {"Audio", "Volume", "Volume"},
    {"Vehicle", "Transmission", "Transmission"}, {"Vehicle", "Behaviour", "Behaviour"},
    {"Graphics", "Quality", "Quality"},    {"Graphics", "Gauge", "Gauge style"},
    {"Graphics", "Theme", "Theme"},
};

// Matched to kCategories by index, so reordering one means reordering the other.
constexpr const char* kSheetDescriptions[5] = {
    "Sound on or off and the master volume.",
    "The player car's transmission and the driving behaviour preset.",
    "Quality level, gauge style and the look of the interface.",
    "Rebind keys, edit or reset the touch layout, and find a key.",
    "Watch the last minute again and slow the crash camera down.",
};

}  // namespace

// Returns the sheet inactive, with its value slots empty for the caller to fill through RowValue.
GameObject* VEXA_DemoSettingsSheet::Build(GameObject& hud, VEXA_UI_ModernDashboard& ui) {
  // The sheet: anchored and pivoted at the centre of its canvas, as its layout expects.
  GameObject* page = GameObject::Create("Settings", &hud.transform());
  page->AddComponent<platform::RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {1120, 740});
  SheetPlate(*page, kSheetPanel, false)->raycastTarget = true;  // the scene below is not clicked
  // Switched off before the layout component is added, so that component is not enabled while the
  // fields set at the end of this function are still empty.
  page->SetActive(false);
  // Added ahead of the sections because the category buttons below need a reference to it.
  auto* layout = page->AddComponent<VEXA_UI_SettingsLayout>();

  GameObject* header = SheetRect(*page, "Header");
  GameObject* title = SheetRect(*header, "Title");
  SheetText(*title, "Settings", 32.0f, true, platform::TextAnchor::MiddleLeft);
  platform::Button* close = SheetButton(*header, "HeaderCloseButton", "X", 22.0f);
  close->onClick.Subscribe(&ui, &VEXA_UI_ModernDashboard::CloseSettings);

  GameObject* navigation = SheetRect(*page, "Navigation");
  // The position in categoryButtons, the pick's index and the position in cards all come from the
  // same kCategories index; SelectCategory relies on that single number.
  for (int i = 0; i < 5; ++i) {
    platform::Button* button =
        SheetButton(*navigation, std::string("Category ") + kCategories[i], kCategories[i], 22.0f);
    GameObject& object = button->gameObject();
    GameObject* mark = GameObject::Create("Selection", &object.transform());
    // A strip 4 wide along the button's left edge: the anchors span the full height, so the height
    // added is 0.
    mark->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {0, 1}, {0, 0.5f}, {}, {4, 0});
    mark->AddComponent<platform::Image>()->color = kSheetAccent;
    mark->SetActive(false);
    GameObject* icon = SheetRect(object, "Icon");
    auto* iconImage = icon->AddComponent<platform::Image>();
    iconImage->sprite = SheetButtonSprite(SheetLook::Plain);
    iconImage->color = kSheetDim;
    auto* pick = object.AddComponent<SheetCategoryPick>();
    pick->layout = layout;
    pick->index = i;
    button->onClick.Subscribe(pick, &SheetCategoryPick::Pick);
    layout->categoryButtons.emplace_back(button);
  }
  GameObject* shortcuts = SheetRect(*navigation, "Shortcuts");
  SheetButton(*shortcuts, "Customization Shortcut", "Customize", 18.0f)
      ->onClick.Subscribe(&ui, &VEXA_UI_ModernDashboard::OpenCustomization);
  // VEXA_DemoPhotoPanel::Build finds this button by its name, so the name must stay and the sheet
  // must exist before that panel is built.
  SheetButton(*shortcuts, "Photo Mode", "Photo mode", 18.0f);  // the photo panel wires it

  // The viewport scrolls the selected card inside its mask.
  GameObject* viewport = SheetRect(*page, "Settings List");
  SheetPlate(*viewport, Color(0.05f, 0.05f, 0.07f, 0.6f), false)->raycastTarget = true;  // takes the wheel
  viewport->AddComponent<platform::RectMask2D>();
  GameObject* content = SheetRect(*viewport, "Settings Content");
  // Replaces the default rectangle: as wide as the viewport and hung from its top edge, so added
  // height extends downwards. The 40 is a starting height.
  content->GetComponent<platform::RectTransform>()->SetLayout({0, 1}, {1, 1}, {0, 1}, {}, {0, 40});
  auto* scroll = viewport->AddComponent<platform::ScrollRect>();
  scroll->content = content->GetComponent<platform::RectTransform>();
  scroll->horizontal = false;
  // Stops at the ends of the content instead of letting it swing past them.
  scroll->movementType = platform::ScrollRect::MovementType::Clamped;
  scroll->scrollSensitivity = 40.0f;

  for (int i = 0; i < 5; ++i) {
    GameObject* card = SheetRect(*content, std::string(kCategories[i]) + " Card");
    auto* group = card->AddComponent<platform::VerticalLayoutGroup>();
    group->padding = {20, 20, 12, 12};
    group->spacing = 12.0f;
    // Rows keep their own heights instead of sharing out whatever space is left on the card.
    group->childForceExpandHeight = false;
    GameObject* description = SheetRect(*card, "Description");
    SheetText(*description, kSheetDescriptions[i], 18.0f, false, platform::TextAnchor::MiddleLeft, kSheetDim);
    description->AddComponent<platform::LayoutElement>();
    layout->cards.emplace_back(card->GetComponent<platform::RectTransform>());
    for (const SheetRowSpec& spec : kSheetRows) {
      // The string_view makes this a comparison of the text and not of two pointers.
      if (std::string_view(spec.category) != kCategories[i]) continue;
      GameObject* row = SheetRect(*card, std::string("Row_") + spec.row);
      row->AddComponent<platform::LayoutElement>();
      SheetText(*SheetRect(*row, "Label"), spec.label, 22.0f, true, platform::TextAnchor::MiddleLeft);
      // An empty holder for the row's control, handed out by RowValue.
      SheetRect(*row, "Value");
    }
  }

  GameObject* actions = SheetRect(*page, "Actions");
  SheetButton(*actions, "Restart", "Restart", 20.0f)->onClick.Subscribe(&ui, &VEXA_UI_ModernDashboard::RestartScene);
  SheetButton(*actions, "Close", "Close", 20.0f)->onClick.Subscribe(&ui, &VEXA_UI_ModernDashboard::CloseSettings);
  GameObject* footer = SheetRect(*page, "Footer");
  // The credits start with the top-left placeholder rectangle and are then stretched over the
  // whole footer.
  SheetText(*SheetRect(*footer, "Credits"), "VEXA demo", 12.0f, false, platform::TextAnchor::MiddleLeft, kSheetDim)
      ->gameObject()
      .GetComponent<platform::RectTransform>()
      ->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});

  // The layout works on these sections through their rectangles, so they have to be set before the
  // sheet is first activated.
  layout->header = header->GetComponent<platform::RectTransform>();
  layout->viewport = viewport->GetComponent<platform::RectTransform>();
  layout->content = content->GetComponent<platform::RectTransform>();
  layout->actionBar = actions->GetComponent<platform::RectTransform>();
  layout->footer = footer->GetComponent<platform::RectTransform>();
  layout->navigation = navigation->GetComponent<platform::RectTransform>();
  layout->shortcuts = shortcuts->GetComponent<platform::RectTransform>();
  return page;
}

// Follows the exact path Build created, so "Audio" leads to "Settings List/Settings Content/Audio
// Card". An unknown category gives nullptr.
GameObject* VEXA_DemoSettingsSheet::Card(const GameObject& sheet, std::string_view category) {
  const platform::Transform* found = sheet.transform().Find("Settings List/Settings Content/" + std::string(category) + " Card");
  return found != nullptr ? &found->gameObject() : nullptr;
}

// The deep search spares the caller from naming the card: "Volume" finds "Row_Volume" under the
// Audio card and returns its "Value" child. Row names therefore have to be unique across all
// cards. A missing step gives nullptr.
GameObject* VEXA_DemoSettingsSheet::RowValue(const GameObject& sheet, std::string_view row) {
  const platform::Transform* content = sheet.transform().Find("Settings List/Settings Content");
  if (content == nullptr) return nullptr;
  const platform::Transform* found = content->FindDeep("Row_" + std::string(row));
  const platform::Transform* value = found != nullptr ? found->Find("Value") : nullptr;
  return value != nullptr ? &value->gameObject() : nullptr;
}

// The dropdown is optional; without one the themes are still installed and applied, but there is
// no control to choose them with.
VEXA_UI_ThemeApplier* VEXA_DemoSettingsSheet::AddThemes(GameObject& canvasRoot, platform::Dropdown* dropdown) {
  auto theme = [](SheetLook look, const char* name) {
    auto made = std::make_shared<VEXA_UI_Theme>();
    made->themeName = name;
    // Each pair runs from the plain picture to the look's picture. Both sides point at the shared
    // textures, so the first one refers to the very texture the plates were made with.
    made->spritePairs = {{SheetPanelSprite(SheetLook::Plain), SheetPanelSprite(look)},
                         {SheetButtonSprite(SheetLook::Plain), SheetButtonSprite(look)}};
    return made;
  };
  // Enabled at once, it reads the stored selection; applied again below, once
  // it has its themes.
  auto* applier = canvasRoot.AddComponent<VEXA_UI_ThemeApplier>();
  applier->themes = {theme(SheetLook::Slate, "Slate"), theme(SheetLook::Outline, "Outline")};
  if (dropdown != nullptr) {
    // The list has one entry more than `themes`, because the default look comes first: Slate is
    // option 1 but themes[0]. The order of both lists has to stay the same.
    for (const char* option : {"Theme: Default", "Theme: Slate", "Theme: Outline"}) dropdown->options.push_back({option, {}});
    applier->themeDropdown = dropdown;
    dropdown->onValueChanged.Subscribe(applier, &VEXA_UI_ThemeApplier::SetTheme);
  }
  applier->ApplyTheme();
  return applier;
}

}  // namespace QuorvaneGames
