#pragma once
// VEXA_Event_Output: the output event of the engine, the clutch and the
// gearbox. Its listeners are authored with the vehicle as entries (target
// component, operation name, call state), readable as data; in a working
// vehicle each stage's single entry names the next stage and "ReceiveOutput".
// Invoking calls every entry that is on, in order, with the stage's record.

#include "vexa/core/drivetrain/VEXA_Output.h"
#include "vexa/platform/scene/persistent_event.h"

namespace QuorvaneGames {

class VEXA_Event_Output : public platform::PersistentEvent<const VEXA_Output&> {};

}  // namespace QuorvaneGames
