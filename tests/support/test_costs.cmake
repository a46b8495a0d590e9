# Read by CTest after the discovered test lists: the longest tests get a cost,
# so a fresh build tree (no measured costs yet) starts them first and no long
# test starting late sets the length of the whole run alone. The costs are
# about the seconds each takes in the sanitizer builds; the ten-minute drive
# runs alone in the long pass (label long).
set_tests_properties("DemoDrive.FullThrottleForTenMinutesStaysInsideTheDriveArea" PROPERTIES COST 1000)
set_tests_properties("DemoSettings.UnusableClockSettingsEndTheRunOnTimeWithAWarning" PROPERTIES COST 120)
set_tests_properties("SolverTest.TwentyCarsDriveBitIdenticallyOnOneWorkerAndOnAll" PROPERTIES COST 110)
set_tests_properties("DemoScenes.EveryScenePlaysWithoutErrorsOrWarnings" PROPERTIES COST 60)
set_tests_properties("DemoReadmeGpu.EveryQuotedCommandEndsWellWithAReadableLog" PROPERTIES COST 150)
set_tests_properties("GoldenDriveTest.GoldenDriveHashHoldsOnOneWorkerAndOnAll" PROPERTIES COST 40)
set_tests_properties("AITest.ControlsInDrivenStates" PROPERTIES COST 40)
set_tests_properties("EventsTest.ConcurrentSubscribersLoseNone" PROPERTIES COST 30)
set_tests_properties("AudioProbeSectionTest.EngineEventsAreHeardOnceEachBetweenThePhysicsStepAndTheFrame" PROPERTIES COST 30)
set_tests_properties("AILapTest.TheAIDemoCarLapsAClosedRouteBitIdenticallyOnOneWorkerAndOnAll" PROPERTIES COST 30)
foreach(run IN ITEMS "OneWorker  # GetParam() = 1" "AllWorkers  # GetParam() = 0")
  set_tests_properties("Workers/DriveFleetAllocations.DrivingCarsAllocateNothingAfterTheirFirstSecondButInTheCrash/${run}"
                       PROPERTIES COST 100)
endforeach()
set_tests_properties("DamageProbeRun.TheDamageProbeRunsOnTheProbeTrackAndGivesEverythingBack" PROPERTIES COST 130)
set_tests_properties("ReplayProbeClipRun.TheClipSectionRunsInItsOrderAndLeavesTheUsersClipsAlone" PROPERTIES COST 60)
set_tests_properties("DamageProbeSolverTest.TheSectionPassesInOrderAndHandsItsSolverToTheBudgetSections" PROPERTIES COST 25)
set_tests_properties("DamageProbeSolverTest.DisablingTheProbeMidSectionGivesBackWhatItChanged" PROPERTIES COST 20)
set_tests_properties("BehaviorBenchRun.TheRaceSuiteRunsItsFiveManoeuvresAndWritesItsReport" PROPERTIES COST 45)
set_tests_properties("ReplayProbeFixRoundTest.TheFullRunRecordsTheFixRoundAndRestoreGatesInTheirOrderEachPassing" PROPERTIES COST 80)
