#include "platform/ui/canvas.h"

#include <algorithm>
#include <memory>

#include "platform/app/debug.h"
#include "platform/render/font.h"
#include "platform/render/screen.h"
#include "platform/render/screen_draw_list.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/game_object.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"

namespace platform {

namespace {

struct CanvasRegistry {
  std::vector<Ref<Canvas>> enabled;  // enable order
  std::vector<Canvas*> sorted;       // bottom first, refreshed on every read
};

CanvasRegistry& Registry() {
  static CanvasRegistry registry;
  return registry;
}

void ResetCanvases() {
  Registry().enabled.clear();
  Registry().sorted.clear();
}

// The default font, process-wide: baking it once serves every runtime.
struct DefaultFontState {
  std::unique_ptr<Font> font;
  bool tried = false;
};

DefaultFontState& FontState() {
  static DefaultFontState state;
  return state;
}

}  // namespace

const std::vector<Canvas*>& Canvas::EnabledCanvases() {
  CanvasRegistry& r = Registry();
  r.sorted.clear();
  for (const Ref<Canvas>& c : r.enabled)
    if (Canvas* canvas = c.get()) r.sorted.push_back(canvas);
  // Insertion sort: stable, and it allocates nothing (the list is short).
  for (std::size_t i = 1; i < r.sorted.size(); ++i)
    for (std::size_t j = i; j > 0 && r.sorted[j - 1]->sortingOrder > r.sorted[j]->sortingOrder; --j)
      std::swap(r.sorted[j - 1], r.sorted[j]);
  return r.sorted;
}

void Canvas::Awake() {
  if (GetComponent<RectTransform>() == nullptr) gameObject().AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
  StaticResets::Register(&ResetCanvases);
  auto& list = Registry().enabled;
  std::erase_if(list, [this](const Ref<Canvas>& r) { return r.get() == nullptr || r.get() == this; });
  list.emplace_back(this);
  UpdateLayout();
}

void Canvas::OnDisable() {
  std::erase_if(Registry().enabled,
                [this](const Ref<Canvas>& r) { return r.get() == nullptr || r.get() == this; });
}

void Canvas::UpdateLayout() {
  graphics_.clear();
  RectTransform* rect = GetComponent<RectTransform>();
  if (rect == nullptr) return;
  const float scale = scaleFactor > 0.0f ? scaleFactor : 1.0f;
  const Vector2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  // The canvas's own rectangle is the screen: anchored at the screen's
  // centre, its pivot there, scaled so one interface pixel is `scale` pixels.
  transform().SetLocalRotation(Quaternion::identity());
  transform().SetLocalScale(Vector3(scale, scale, scale));
  rect->SetLayout(Vector2::zero(), Vector2::zero(), Vector2(0.5f, 0.5f), screen * 0.5f, screen / scale);
  gameObject().GetComponentsInChildren(graphics_);
  std::erase_if(graphics_, [](const Graphic* g) { return !g->enabled(); });
}

void Canvas::Draw(ScreenDrawList& list) {
  UpdateLayout();
  for (const Graphic* graphic : graphics_) graphic->Draw(list, CanvasGroup::AlphaOf(graphic->gameObject()));
}

void Canvas::LateUpdate() {
  // Drawn in sorting order: the first canvas of the frame draws all of them.
  const std::vector<Canvas*>& canvases = EnabledCanvases();
  if (canvases.empty() || canvases.front() != this) return;
  ScreenDrawList& list = ScreenDrawList::current();
  // EnabledCanvases reuses its list; Draw does not call it.
  for (Canvas* canvas : canvases) canvas->Draw(list);
}

const Font* Canvas::DefaultFont() {
  DefaultFontState& state = FontState();
  if (!state.tried) {
    state.tried = true;
    state.font = Font::LoadDefault(32.0f);
    if (state.font == nullptr) Debug::LogWarning("Canvas: the default font could not be read; labels are not drawn.");
  }
  return state.font.get();
}

namespace {

// Walks the groups at and above an object; `visit` returns false to stop.
template <class Visit>
void VisitGroups(const GameObject& object, Visit visit) {
  for (const GameObject* g = &object; g != nullptr; g = g->parent()) {
    bool stop = false;
    for (std::size_t i = 0; i < g->componentCount(); ++i)
      if (const auto* group = dynamic_cast<const CanvasGroup*>(g->GetComponentAtIndex(i))) {
        if (!visit(*group)) return;
        stop = stop || group->ignoreParentGroups;
      }
    if (stop) return;
  }
}

}  // namespace

float CanvasGroup::AlphaOf(const GameObject& object) {
  float alpha = 1.0f;
  VisitGroups(object, [&alpha](const CanvasGroup& g) {
    alpha *= g.alpha;
    return true;
  });
  return alpha;
}

bool CanvasGroup::InteractableOf(const GameObject& object) {
  bool result = true;
  VisitGroups(object, [&result](const CanvasGroup& g) {
    result = result && g.interactable;
    return result;
  });
  return result;
}

bool CanvasGroup::BlocksRaycastsOf(const GameObject& object) {
  bool result = true;
  VisitGroups(object, [&result](const CanvasGroup& g) {
    result = result && g.blocksRaycasts;
    return result;
  });
  return result;
}

}  // namespace platform
