// The open list of a Dropdown: a copy of its template with one item per option.
#include <string>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/widgets.h"

namespace platform {

namespace {

// The root canvas above an object.
Canvas* RootCanvas(const GameObject& object) {
  Canvas* found = nullptr;
  // The walk runs to the top without stopping at the first canvas, so the outermost one wins over
  // any nested canvas nearer the object.
  for (const GameObject* g = &object; g != nullptr; g = g->parent())
    if (Canvas* c = g->GetComponent<Canvas>()) found = c;
  return found;
}

// The object in `copy` at the same place `original` has below `root`.
GameObject* Counterpart(const GameObject& root, const GameObject& copy, const GameObject* original) {
  if (original == nullptr) return nullptr;
  // Ends the recursion. A walk that reaches null without meeting `root` passes nullptr back
  // through every level.
  if (original == &root) return const_cast<GameObject*>(&copy);
  GameObject* parent = Counterpart(root, copy, original->parent());
  if (parent == nullptr) return nullptr;
  const GameObject* originalParent = original->parent();
  // Objects are matched by sibling index, not by name, so the copy must still have the child order
  // of its source when this runs.
  for (std::size_t i = 0; i < originalParent->childCount(); ++i)
    if (originalParent->child(i) == original) return i < parent->childCount() ? parent->child(i) : nullptr;
  return nullptr;
}

// The object itself counts as below `root`, and null gives false, which Show relies on when no
// item text is set.
bool IsBelow(const GameObject* object, const GameObject& root) {
  for (const GameObject* g = object; g != nullptr; g = g->parent())
    if (g == &root) return true;
  return false;
}

}  // namespace

void Dropdown::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button == PointerEventData::InputButton::Left && IsInteractable()) Show();
}

void DropdownItem::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left) return;
  if (Dropdown* owner = dropdown.get()) owner->OnSelectItem(index);
}

void Dropdown::Show() {
  // A second Show while open would overwrite list_ and blocker_, the references Hide needs to
  // remove the first pair.
  if (IsExpanded() || !IsInteractable()) return;
  RectTransform* templ = dropdownTemplate.get();
  if (templ == nullptr) {
    if (!warned_) Debug::LogWarning("Dropdown '" + gameObject().name() + "': no template; the list does not open.", this);
    // The same flag covers the missing toggle below, so once either warning is logged neither
    // repeats while it stays set.
    warned_ = true;
    return;
  }
  const GameObject& templateObject = templ->gameObject();
  Toggle* templateToggle = templateObject.GetComponentInChildren<Toggle>(true);
  if (templateToggle == nullptr) {
    if (!warned_)
      Debug::LogWarning("Dropdown '" + gameObject().name() + "': its template holds no item with a toggle.", this);
    warned_ = true;
    return;
  }
  Canvas* root = RootCanvas(gameObject());
  const int order = root != nullptr ? root->sortingOrder : 0;
  // What takes the clicks outside the list: a clear screen-sized graphic
  // just below it.
  if (root != nullptr) {
    GameObject* blocker = GameObject::Create("Blocker", &root->transform());
    blocker->AddComponent<RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    auto* blockerCanvas = blocker->AddComponent<Canvas>();
    // Nested canvases draw in their parent's hierarchy order and their sorting order counts only
    // with this override, here and on the list.
    blockerCanvas->overrideSorting = true;
    // With a root order of 5 the blocker gets 30004 and the list 30005, so a pointer meets the
    // list first and the blocker everywhere else.
    blockerCanvas->sortingOrder = order + 29999;
    // Pointer hits test the rectangle and not the colour, so a fully transparent image still
    // catches the click.
    blocker->AddComponent<Image>()->color = Color::clear();
    blocker->AddComponent<Button>()->onClick.Subscribe(this, &Dropdown::Hide);
    blocker_ = blocker;
  }
  GameObject* list = Instantiate(templateObject, &transform());
  list->SetName("Dropdown List");
  auto* listCanvas = list->AddComponent<Canvas>();
  listCanvas->overrideSorting = true;
  listCanvas->sortingOrder = order + 30000;
  GameObject* itemPrototype = Counterpart(templateObject, *list, &templateToggle->gameObject());
  GameObject* labelPrototype = IsBelow(itemText.get() != nullptr ? &itemText->gameObject() : nullptr, templateToggle->gameObject())
                                   ? Counterpart(templateObject, *list, &itemText->gameObject())
                                   : nullptr;
  // The item's place below its parent, to find its label in each copy.
  RectTransform* itemRect = itemPrototype != nullptr ? itemPrototype->GetComponent<RectTransform>() : nullptr;
  GameObject* content = itemPrototype != nullptr ? itemPrototype->parent() : nullptr;
  list->SetActive(true);
  // Stored before the early return below, so Hide can also remove a list that got no items.
  list_ = list;
  if (itemRect == nullptr || content == nullptr) return;
  // The prototype stays in the list, switched off, as the source the items are copied from.
  itemPrototype->SetActive(false);
  const float itemHeight = itemRect->rect().height();
  for (std::size_t i = 0; i < options.size(); ++i) {
    GameObject* item = Instantiate(*itemPrototype, &content->transform());
    item->SetName("Item " + std::to_string(i) + ": " + options[i].text);
    auto* rect = item->GetComponent<RectTransform>();
    // y points up, so later options go down: with height 20 and the prototype at y -10, item 3
    // sits at -70.
    rect->SetAnchoredPosition(itemRect->anchoredPosition() - Vector2(0.0f, itemHeight * static_cast<float>(i)));
    // The label is looked up from the prototype inside the list, since that is the object each
    // item was copied from.
    GameObject* label = labelPrototype != nullptr ? Counterpart(*itemPrototype, *item, labelPrototype) : nullptr;
    if (Text* text = label != nullptr ? label->GetComponent<Text>() : item->GetComponentInChildren<Text>(true))
      text->text = options[i].text;
    if (auto* toggle = item->GetComponent<Toggle>()) toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value_);
    auto* entry = item->AddComponent<DropdownItem>();
    entry->dropdown = this;
    entry->index = static_cast<int>(i);
    item->SetActive(true);
  }
  // The content holds every item; the template's scroll view scrolls it.
  if (auto* contentRect = content->GetComponent<RectTransform>();
      contentRect != nullptr && contentRect->anchorMin().y == contentRect->anchorMax().y)
    contentRect->SetSizeDelta({contentRect->sizeDelta().x, itemHeight * static_cast<float>(options.size())});
}

void Dropdown::Hide() {
  for (Ref<GameObject>* part : {&list_, &blocker_})
    if (GameObject* g = part->get()) {
      // Switched off first, so it stops drawing and taking pointers without depending on when the
      // destruction completes.
      g->SetActive(false);
      Destroy(g);
      *part = nullptr;
    }
}

void Dropdown::OnSelectItem(int index) {
  SetValue(index);
  // Closes whatever SetValue does with the index, so picking the current option also closes the
  // list.
  Hide();
}

void Dropdown::OnDisable() {
  // The blocker hangs under the root canvas, not under this object, so it would stay and keep
  // catching clicks if it were not removed here.
  Hide();
  Selectable::OnDisable();
}

}  // namespace platform
