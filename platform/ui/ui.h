#pragma once
// platform/ui: the retained canvas interface, as data with pointer events.
//
//   rect_transform.h   RectTransform (anchors, pivot, anchored position, size delta, offsets,
//                      rect) and the screen, local and world point conversions
//   canvas.h           Canvas (screen-space, drawn over the 3D view, keeping its draw data),
//                      CanvasGroup and CanvasScaler
//   graphics.h         Graphic, Image, Text
//   widgets.h          Selectable, Button, EventTrigger, Dropdown, Scrollbar, ScrollRect
//   pointer_events.h   the pointer-event record, query hits and the handler kinds
//   event_system.h     EventSystem (selection, text focus, ray queries, pointer events),
//                      TextInputField, and the PointerInputModule fed by mouse and touch
//   slider.h           Slider (range, whole numbers, fill and handle, pointer setting)
//   animator.h         Animator (a stand-in that records the state it was asked to play)

#include "platform/ui/animator.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphics.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/widgets.h"
