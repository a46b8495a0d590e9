#pragma once
// platform/ui: the retained canvas interface, as data with pointer events.
//
//   rect_transform.h   RectTransform (anchors, pivot, anchored position, size delta, offsets,
//                      rect) and the screen, local and world point conversions
//   canvas.h           Canvas (screen-space, drawn over the 3D view, or world-space, drawn in
//                      it; keeping its draw data), CanvasGroup and CanvasScaler
//   graphics.h         Graphic (with its content version for self-drawn quads), Image (simple,
//                      filled horizontally, vertically or radially, sliced), RawImage, Text and
//                      its rich text kind RichText
//   widgets.h          Selectable (the base of every control, with its transition mode and
//                      target graphic), Button, Toggle, EventTrigger, Dropdown, Scrollbar,
//                      ScrollRect
//   layout_element.h   LayoutElement (minimum, preferred and flexible sizes as data)
//   layout_group.h     vertical, horizontal and grid layout groups, ContentSizeFitter,
//                      AspectRatioFitter, the size queries (LayoutUtility) and the forced
//                      layout (LayoutRebuilder)
//   rect_mask.h        RectMask2D (a rectangular clip mask for everything below it)
//   pointer_events.h   the pointer-event record, query hits and the handler kinds
//   event_system.h     EventSystem (selection with select and deselect, text focus, ray
//                      queries, pointer events with enter and exit, sending events to an object),
//                      TextInputField, and the PointerInputModule fed by mouse and touch
//   input_field.h      InputField (a single-line text field: placeholder, clipped label, caret,
//                      typed text and Backspace, value-changed and end-edit events)
//   slider.h           Slider (range, whole numbers, fill and handle, pointer setting)
//   animator.h         Animator (a stand-in that records the state it was asked to play)

#include "vexa/platform/ui/animator.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/input_field.h"
#include "vexa/platform/ui/layout_element.h"
#include "vexa/platform/ui/layout_group.h"
#include "vexa/platform/ui/pointer_events.h"
#include "vexa/platform/ui/rect_mask.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/slider.h"
#include "vexa/platform/ui/widgets.h"
