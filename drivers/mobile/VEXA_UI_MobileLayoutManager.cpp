/*
 * Converts control positions to fractions of the container and back, for dragging, storage and
 * screen changes. Awake records the movable controls with their authored placements before Start
 * applies a stored layout. EnterEditMode takes snapshots, suspends input and holds the vehicle;
 * EndEdit undoes this for exit, cancel and disabling alike, with only the save flag differing.
 * Fractions pass through ClampNormalized before they are applied, so loaded, dragged and resized
 * positions obey the same limits. The vectors filled on entry are paired by index with `controls`
 * or `hideWhileEditing`.
 */
#include "vexa/drivers/mobile/VEXA_UI_MobileLayoutManager.h"

#include <cmath>
#include <string>
#include <unordered_set>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_MobileInputs.h"
#include "vexa/drivers/mobile/VEXA_UIController.h"
#include "vexa/drivers/mobile/VEXA_UI_DraggableControl.h"
#include "vexa/drivers/mobile/VEXA_UI_Joystick.h"
#include "vexa/drivers/mobile/VEXA_UI_SteeringWheelController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/widgets.h"

namespace QuorvaneGames {

namespace {

using platform::Prefs;
using platform::RectTransform;
using platform::Vector2;
using Kind = VEXA_Settings::MobileController;

// The value itself is not used: its initializer registers the reset during static initialization,
// without any manager having to exist.
const bool g_resetRegistered = [] {
  platform::StaticResets::Register(&VEXA_UI_MobileLayoutManager::ResetStatics);
  return true;
}();

// A control named "Gas" gets "VEXA_MobileLayout_Gas_x" and "VEXA_MobileLayout_Gas_y". The axis
// suffix also keeps control keys apart from the version key, whatever the control is called.
std::string KeyX(const std::string& id) { return std::string(VEXA_UI_MobileLayoutManager::prefPrefix) + id + "_x"; }
std::string KeyY(const std::string& id) { return std::string(VEXA_UI_MobileLayoutManager::prefPrefix) + id + "_y"; }

// Compares the object's own flag, not its visibility through its parents, and skips SetActive when
// nothing would change. A null object is ignored, so callers can pass unresolved references.
void SetShown(platform::GameObject* object, bool shown) {
  if (object != nullptr && object->activeSelf() != shown) object->SetActive(shown);
}

template <class T>
void SetShown(const platform::Ref<T>& control, bool shown) {
  if (T* c = control.get()) SetShown(&c->gameObject(), shown);
}

// One axis of the clamp: the pivot kept `padding` inside [0, 1] of the
// container extent; a control larger than the room sits at the middle of
// the two limits, and a value that is no number as well.
float ClampAxis(float value, float extent, float pivot, float padding, float container) {
  // With extent 200, pivot 0.5, padding 12 and container 1000 the limits are 0.112 and 0.888. With
  // extent 1200 they cross, at 0.612 and 0.388, and the result is their middle, 0.5. The caller
  // must pass a positive container, because both limits divide by it.
  const float lo = (extent * pivot + padding) / container;
  const float hi = 1.0f - (extent * (1.0f - pivot) + padding) / container;
  if (lo > hi || std::isnan(value)) return (lo + hi) * 0.5f;
  return value < lo ? lo : (value > hi ? hi : value);
}

// Exactly one third and exactly two thirds both fall to the middle anchor, as the comparisons are
// strict.
float AnchorThird(float v) {
  if (v < 1.0f / 3.0f) return 0.0f;
  if (v > 2.0f / 3.0f) return 1.0f;
  return 0.5f;
}

// Logs a refused write once per save or clear, with the store's reason.
void Check(const platform::StoreResult& result, bool& reported, const platform::Object* context) {
  // The caller shares one flag across a whole batch: later writes are still attempted after a
  // failure, but only the first failure is logged.
  if (result.ok() || reported) return;
  reported = true;
  platform::Debug::LogWarning("VEXA: the mobile control layout could not be stored: " + result.message, context);
}

}  // namespace

// --- wake and per frame ----------------------------------------------------

void VEXA_UI_MobileLayoutManager::Awake() {
  if (controlsContainer.get() == nullptr) {
    if (VEXA_MobileInputs* inputs = VEXA_MobileInputs::Instance())
      if (platform::GameObject* canvas = inputs->mobileCanvas.get())
        controlsContainer = canvas->GetComponent<RectTransform>();
  }
  if (controlsContainer.get() == nullptr) {
    platform::Debug::LogWarning("VEXA: '" + gameObject().name() +
                                    "' has no controls container assigned and none could be found. Mobile control "
                                    "layout editing is disabled.",
                                this);
    // Leaves `controls` empty, which makes EnterEditMode return early.
    return;
  }
  CaptureControls();
  if (controls.empty()) {
    platform::Debug::LogWarning("VEXA: '" + gameObject().name() + "' found no movable mobile controls under '" +
                                    controlsContainer->name() +
                                    "'. Movable controls must be direct children carrying VEXA_UIController, "
                                    "VEXA_UI_Joystick, or VEXA_UI_SteeringWheelController.",
                                this);
  }
  SetShown(editorOverlay.get(), false);
}

// Rebuilds the list from the container's children. The container must be non-null, which Awake
// checks before calling.
void VEXA_UI_MobileLayoutManager::CaptureControls() {
  controls.clear();
  const RectTransform* container = controlsContainer.get();
  std::unordered_set<std::string> seen;
  const platform::Transform& parent = container->transform();
  for (int i = 0; i < parent.childCount(); ++i) {
    RectTransform* rect = parent.GetChild(i)->GetComponent<RectTransform>();
    if (!IsMovableControl(rect)) continue;
    const std::string& id = rect->name();
    // The first child in sibling order keeps the name; a later one with the same name is left out,
    // so it can neither be edited nor overwrite the first one's keys.
    if (!seen.insert(id).second) {
      platform::Debug::LogWarning("VEXA: two mobile controls under '" + container->name() + "' are both named '" + id +
                                      "'. Layout is stored per name, so they would share one saved position. Rename "
                                      "one of them.",
                                  rect);
      continue;
    }
    // The placement captured here becomes the factory default. It has to be taken before
    // LoadLayout moves anything, or RestoreDefaults would return to a stored layout instead of the
    // authored one.
    controls.push_back({rect, id, Capture(*rect)});
  }
}

void VEXA_UI_MobileLayoutManager::Start() {
  LoadLayout();
  // Remembers the size the load was tried with. If the container had no extent yet, LoadLayout did
  // nothing, and Update sees the later change of size and loads again.
  lastContainerSize = ContainerSize();
}

void VEXA_UI_MobileLayoutManager::Update() {
  if (controlsContainer.get() == nullptr) return;
  const Vector2 size = ContainerSize();
  // Compares squared lengths, so differences below about 0.00001 units do not count as a resize.
  const bool resized = (size - lastContainerSize).sqrMagnitude() >= 1e-10f;
  // Outside editing the stored fractions are the source, so a resize simply reloads them. During
  // editing a reload would throw away moves that are not saved yet.
  if (!IsEditing) {
    if (resized) {
      lastContainerSize = size;
      LoadLayout();
    }
    return;
  }
  VEXA_SceneManager* scene = VEXA_SceneManager::Existing();
  VEXA_CarController* player = scene != nullptr ? scene->activePlayerVehicle.get() : nullptr;
  // The active vehicle can change while the editor is open. The old one gets its control back
  // before the new one is held, because both steps use the same two fields.
  if (player != editedVehicle.get()) {
    ReleaseVehicle();
    HoldVehicle(player);
  }
  if (resized) {
    lastContainerSize = size;
    for (const ControlEntry& entry : controls) {
      if (RectTransform* rect = entry.rect.get()) {
        // The anchors have already carried the control along with the new container size; reading
        // that position and applying it again clamps it to the new limits and picks the anchor
        // anew.
        const Vector2 n = GetNormalized(rect);
        ApplyNormalized(rect, n.x, n.y);
      }
    }
  }
}

// Update stops with the component, so the session is closed here; otherwise the suspended
// components and the held vehicle would stay that way.
void VEXA_UI_MobileLayoutManager::OnDisable() {
  if (IsEditing) EndEdit(true);
}

// --- placement -------------------------------------------------------------

Vector2 VEXA_UI_MobileLayoutManager::ContainerSize() const {
  const RectTransform* container = controlsContainer.get();
  return container != nullptr ? container->rect().size() : Vector2::zero();
}

bool VEXA_UI_MobileLayoutManager::ContainerIsMeasurable() const {
  const RectTransform* container = controlsContainer.get();
  if (container == nullptr) return false;
  const Vector2 size = container->rect().size();
  return size.x > 0.0f && size.y > 0.0f;
}

// Only direct children qualify, because the placement code reads localPosition as a point in the
// container's own space.
bool VEXA_UI_MobileLayoutManager::IsMovableControl(const RectTransform* rect) const {
  const RectTransform* container = controlsContainer.get();
  if (rect == nullptr || container == nullptr || rect->transform().parent() != &container->transform()) return false;
  return rect->GetComponent<VEXA_UIController>() != nullptr || rect->GetComponent<VEXA_UI_Joystick>() != nullptr ||
         rect->GetComponent<VEXA_UI_SteeringWheelController>() != nullptr;
}

Vector2 VEXA_UI_MobileLayoutManager::GetNormalized(const RectTransform* rect) const {
  const RectTransform* container = controlsContainer.get();
  if (rect == nullptr || container == nullptr) return {0.5f, 0.5f};
  const platform::Rect room = container->rect();
  const platform::Vector3 p = rect->localPosition();
  // Subtracting the rect's minimum makes the result independent of the container's pivot. In a
  // container 1000 wide with a centred pivot, xMin is -500, so a local x of 400 gives 900 / 1000 =
  // 0.9.
  return {room.width() > 0.0f ? (p.x - room.xMin()) / room.width() : 0.5f,
          room.height() > 0.0f ? (p.y - room.yMin()) / room.height() : 0.5f};
}

Vector2 VEXA_UI_MobileLayoutManager::ClampNormalized(const RectTransform* rect, float x, float y) const {
  const RectTransform* container = controlsContainer.get();
  if (rect == nullptr || container == nullptr) return {x, y};
  const Vector2 room = container->rect().size();
  const Vector2 size = rect->rect().size();
  const platform::Vector3 scale = rect->localScale();
  const Vector2 pivot = rect->pivot();
  // A negative padding counts as zero, so it cannot let a control reach past the edge.
  const float padding = edgePadding > 0.0f ? edgePadding : 0.0f;
  // The size is multiplied by the absolute scale, so an enlarged control keeps its full drawn
  // width inside and a mirrored one does not get a negative extent. An axis without room is left
  // unclamped, which avoids dividing by zero.
  if (room.x > 0.0f) x = ClampAxis(x, size.x * std::fabs(scale.x), pivot.x, padding, room.x);
  if (room.y > 0.0f) y = ClampAxis(y, size.y * std::fabs(scale.y), pivot.y, padding, room.y);
  return {x, y};
}

Vector2 VEXA_UI_MobileLayoutManager::AnchorForNormalized(float x, float y) { return {AnchorThird(x), AnchorThird(y)}; }

void VEXA_UI_MobileLayoutManager::ApplyNormalized(RectTransform* rect, float x, float y) {
  const RectTransform* container = controlsContainer.get();
  if (rect == nullptr || container == nullptr) return;
  const Vector2 n = ClampNormalized(rect, x, y);
  const Vector2 anchor = AnchorForNormalized(n.x, n.y);
  const Vector2 room = container->rect().size();
  // The offset is measured from the chosen anchor. For n.x = 0.9 in a container 1000 wide, the
  // anchor is 1 and the position 1000 * (0.9 - 1) = -100, that is 100 units left of the right
  // edge.
  const Vector2 position(room.x * (n.x - anchor.x), room.y * (n.y - anchor.y));
  // Both anchors are the same point, so the control no longer stretches with the container and its
  // size delta equals its size. The current size is read before the call changes the anchors.
  rect->SetLayout(anchor, anchor, rect->pivot(), position, rect->rect().size());
}

// Moves the control but leaves its anchors alone while the finger is down; CommitDrag chooses the
// new anchor once, on the drop.
void VEXA_UI_MobileLayoutManager::DragTo(RectTransform* rect, Vector2 localPoint) {
  const RectTransform* container = controlsContainer.get();
  if (rect == nullptr || container == nullptr) return;
  const platform::Rect room = container->rect();
  if (room.width() <= 0.0f || room.height() <= 0.0f) return;
  const Vector2 n = ClampNormalized(rect, (localPoint.x - room.xMin()) / room.width(),
                                    (localPoint.y - room.yMin()) / room.height());
  // The anchored position counts from the pivot's place between the anchors. With anchors 0 and 1
  // and pivot 0.5 the reference is 0.5, so n.x = 0.7 in a width of 1000 gives an anchored x of
  // 200.
  const Vector2 reference = rect->anchorMin() + Vector2::Scale(rect->pivot(), rect->anchorMax() - rect->anchorMin());
  rect->SetAnchoredPosition(Vector2::Scale(room.size(), n - reference));
}

void VEXA_UI_MobileLayoutManager::CommitDrag(RectTransform* rect) {
  if (rect == nullptr) return;
  const Vector2 n = GetNormalized(rect);
  ApplyNormalized(rect, n.x, n.y);
  // EndEdit writes the layout only when this is set, so a session without a drop leaves the store
  // untouched.
  dirty = true;
}

VEXA_UI_MobileLayoutManager::Placement VEXA_UI_MobileLayoutManager::Capture(const RectTransform& rect) {
  return {rect.anchorMin(), rect.anchorMax(), rect.anchoredPosition(), rect.pivot(), rect.sizeDelta()};
}

void VEXA_UI_MobileLayoutManager::Restore(RectTransform& rect, const Placement& p) {
  // SetLayout takes the pivot before the anchored position, while Placement holds them the other
  // way round. All are Vector2, so a swap would compile unnoticed.
  rect.SetLayout(p.anchorMin, p.anchorMax, p.pivot, p.anchoredPosition, p.sizeDelta);
}

// --- storage ---------------------------------------------------------------

void VEXA_UI_MobileLayoutManager::LoadLayout() {
  // Without a version key there is no stored layout, and the controls keep their authored
  // placements. An unmeasured container cannot turn fractions into positions.
  if (!ContainerIsMeasurable() || !Prefs::HasKey(versionKey)) return;
  if (Prefs::GetInt(versionKey, -1) != LayoutVersion) {
    ClearSaved();
    return;
  }
  for (const ControlEntry& entry : controls) {
    RectTransform* rect = entry.rect.get();
    const std::string kx = KeyX(entry.id);
    const std::string ky = KeyY(entry.id);
    // A control needs both of its keys; with one missing it stays where it is rather than moving
    // on a single axis.
    if (rect == nullptr || !Prefs::HasKey(kx) || !Prefs::HasKey(ky)) continue;
    ApplyNormalized(rect, Prefs::GetFloat(kx, 0.5f), Prefs::GetFloat(ky, 0.5f));
  }
}

// Writes every live control, not just the moved ones. Nothing is written for an unmeasurable
// container, as GetNormalized would report 0.5 for its empty axes and overwrite real positions.
void VEXA_UI_MobileLayoutManager::SaveLayout() {
  if (!ContainerIsMeasurable()) return;
  bool reported = false;
  for (const ControlEntry& entry : controls) {
    const RectTransform* rect = entry.rect.get();
    if (rect == nullptr) continue;
    const Vector2 n = GetNormalized(rect);
    Check(Prefs::SetFloat(KeyX(entry.id), n.x), reported, this);
    Check(Prefs::SetFloat(KeyY(entry.id), n.y), reported, this);
  }
  // LoadLayout ignores the position keys unless this key is present and matches, so it has to
  // accompany them.
  Check(Prefs::SetInt(versionKey, LayoutVersion), reported, this);
  Check(Prefs::Save(), reported, this);
}

void VEXA_UI_MobileLayoutManager::ClearSaved() {
  bool reported = false;
  for (const ControlEntry& entry : controls) {
    Check(Prefs::DeleteKey(KeyX(entry.id)), reported, this);
    Check(Prefs::DeleteKey(KeyY(entry.id)), reported, this);
  }
  Check(Prefs::DeleteKey(versionKey), reported, this);
  Check(Prefs::Save(), reported, this);
}

// --- editing ---------------------------------------------------------------

void VEXA_UI_MobileLayoutManager::ToggleEditMode() {
  if (IsEditing)
    ExitEditMode();
  else
    EnterEditMode();
}

// Records only components it has switched off itself, so EndEdit does not enable one that was
// already disabled before editing.
void VEXA_UI_MobileLayoutManager::Suspend(platform::Behaviour* component) {
  if (component == nullptr || !component->enabled()) return;
  component->SetEnabled(false);
  suspended.emplace_back(component);
}

void VEXA_UI_MobileLayoutManager::HoldVehicle(VEXA_CarController* vehicle) {
  editedVehicle = vehicle;
  // The flag must be read before control is taken away, since it decides whether ReleaseVehicle
  // gives control back.
  restoreControlOnExit = vehicle != nullptr && vehicle->canControl;
  if (restoreControlOnExit) VEXA::SetControl(editedVehicle, false);
}

void VEXA_UI_MobileLayoutManager::ReleaseVehicle() {
  // Control returns only if this manager took it and the vehicle still exists without it. Clearing
  // both fields afterwards makes a second call harmless.
  if (restoreControlOnExit && editedVehicle.get() != nullptr && !editedVehicle->canControl)
    VEXA::SetControl(editedVehicle, true);
  editedVehicle = nullptr;
  restoreControlOnExit = false;
}

void VEXA_UI_MobileLayoutManager::ShowSteeringForKind() {
  const VEXA_MobileInputs* inputs = VEXA_MobileInputs::Instance();
  const VEXA_Settings* settings = VEXASettings();
  if (inputs == nullptr || settings == nullptr) return;
  const Kind kind = settings->mobileController;
  // At most one kind matches; for a kind other than these three, all four objects are hidden.
  SetShown(inputs->left, kind == Kind::TouchScreen);
  SetShown(inputs->right, kind == Kind::TouchScreen);
  SetShown(inputs->steeringWheel, kind == Kind::SteeringWheel);
  SetShown(inputs->joystick, kind == Kind::Joystick);
}

void VEXA_UI_MobileLayoutManager::EnterEditMode() {
  RectTransform* container = controlsContainer.get();
  // Repeated entry is refused because a second pass would replace the snapshots with states the
  // editor itself had set.
  if (IsEditing || container == nullptr || controls.empty()) return;
  if (!isActiveAndEnabled()) {
    platform::Debug::LogWarning("VEXA: cannot open the mobile control layout editor while '" + gameObject().name() +
                                    "' is inactive or disabled.",
                                this);
    return;
  }
  IsEditing = true;
  IsAnyEditing = true;
  dirty = false;
  SetShown(&container->gameObject(), true);

  VEXA_SceneManager* scene = VEXA_SceneManager::Existing();
  HoldVehicle(scene != nullptr ? scene->activePlayerVehicle.get() : nullptr);

  if (VEXA_MobileInputs* inputs = VEXA_MobileInputs::Instance()) {
    // Cleared before the component is suspended, so a pedal held on entry does not leave its value
    // standing in these fields for the whole session.
    inputs->throttleInput = 0.0f;
    inputs->steerInput = 0.0f;
    inputs->brakeInput = 0.0f;
    inputs->ebrakeInput = 0.0f;
    inputs->nosInput = 0.0f;
    Suspend(inputs);
  }

  sessionSnapshot.clear();
  controlActiveOnEnter.clear();
  for (const ControlEntry& entry : controls) {
    RectTransform* rect = entry.rect.get();
    if (rect == nullptr) {
      // Kept in step with `controls`; a destroyed control has nothing to restore.
      sessionSnapshot.push_back(entry.factory);
      controlActiveOnEnter.push_back(false);
      continue;
    }
    platform::GameObject& object = rect->gameObject();
    sessionSnapshot.push_back(Capture(*rect));
    // The state is noted before the next line shows the control. Hidden controls are shown too, so
    // that they can be arranged, and EndEdit hides them again.
    controlActiveOnEnter.push_back(object.activeSelf());
    SetShown(&object, true);
    Suspend(object.GetComponent<VEXA_UIController>());
    Suspend(object.GetComponent<VEXA_UI_Joystick>());
    Suspend(object.GetComponent<VEXA_UI_SteeringWheelController>());
    Suspend(object.GetComponent<platform::EventTrigger>());
    VEXA_UI_DraggableControl* dragger = object.GetComponent<VEXA_UI_DraggableControl>();
    // Handles are disabled, not removed, when editing ends, so a later session finds the existing
    // one here. The search below keeps it from being listed twice.
    if (dragger == nullptr) dragger = object.AddComponent<VEXA_UI_DraggableControl>();
    dragger->Initialize(this);
    dragger->SetEnabled(true);
    bool known = false;
    for (const auto& d : draggers) known |= d.get() == dragger;
    if (!known) draggers.emplace_back(dragger);
  }
  // Has to follow the loop, which has just shown every control, including the steering controls of
  // kinds not in use.
  ShowSteeringForKind();

  hiddenPreviousState.clear();
  for (const auto& hidden : hideWhileEditing) {
    platform::GameObject* object = hidden.get();
    // A missing object is recorded as false, to keep the indices in line with `hideWhileEditing`.
    hiddenPreviousState.push_back(object != nullptr && object->activeSelf());
    SetShown(object, false);
  }
  SetShown(editorOverlay.get(), true);
}

void VEXA_UI_MobileLayoutManager::ExitEditMode() { EndEdit(true); }

void VEXA_UI_MobileLayoutManager::CancelEditMode() {
  if (!IsEditing) return;
  // Placements go back before EndEdit runs, because EndEdit clears the snapshots.
  for (std::size_t i = 0; i < controls.size() && i < sessionSnapshot.size(); ++i)
    if (RectTransform* rect = controls[i].rect.get()) Restore(*rect, sessionSnapshot[i]);
  EndEdit(false);
}

void VEXA_UI_MobileLayoutManager::EndEdit(bool save) {
  if (!IsEditing || endingEdit) return;
  endingEdit = true;
  // Cleared before any object is switched: deactivating one may disable this component, and
  // OnDisable must then find no session to end.
  IsEditing = false;
  IsAnyEditing = false;
  if (save && dirty && ContainerIsMeasurable()) SaveLayout();

  for (const auto& dragger : draggers)
    if (VEXA_UI_DraggableControl* d = dragger.get()) d->SetEnabled(false);
  for (const auto& component : suspended)
    if (platform::Behaviour* c = component.get()) c->SetEnabled(true);
  // Emptied so that the next session does not enable components it never suspended.
  suspended.clear();

  // Undoes both the showing of all controls and the choice made by ShowSteeringForKind.
  for (std::size_t i = 0; i < controls.size() && i < controlActiveOnEnter.size(); ++i)
    if (RectTransform* rect = controls[i].rect.get()) SetShown(&rect->gameObject(), controlActiveOnEnter[i]);
  for (std::size_t i = 0; i < hideWhileEditing.size() && i < hiddenPreviousState.size(); ++i)
    SetShown(hideWhileEditing[i].get(), hiddenPreviousState[i]);

  sessionSnapshot.clear();
  controlActiveOnEnter.clear();
  hiddenPreviousState.clear();
  SetShown(editorOverlay.get(), false);
  ReleaseVehicle();
  dirty = false;
  endingEdit = false;
}

void VEXA_UI_MobileLayoutManager::RestoreDefaults() {
  for (const ControlEntry& entry : controls)
    if (RectTransform* rect = entry.rect.get()) Restore(*rect, entry.factory);
  ClearSaved();
  // Nothing is left to save, so leaving the editor now does not store the defaults as a custom
  // layout. A later drop sets the flag again.
  dirty = false;
  if (IsEditing) {
    sessionSnapshot.clear();
    for (const ControlEntry& entry : controls) sessionSnapshot.push_back(entry.factory);
  }
}

}  // namespace QuorvaneGames
