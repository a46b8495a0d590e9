# Read by CTest after the discovered test lists: the longest tests get a cost,
# so a fresh build tree (no measured costs yet) starts them first and no long
# test starting late sets the length of the whole run alone.
set_tests_properties("DemoDrive.FullThrottleForTenMinutesStaysInsideTheDriveArea" PROPERTIES COST 1000)
set_tests_properties("DemoSettings.UnusableClockSettingsEndTheRunOnTimeWithAWarning" PROPERTIES COST 120)
set_tests_properties("SolverTest.TwentyCarsDriveBitIdenticallyOnOneWorkerAndOnAll" PROPERTIES COST 110)
set_tests_properties("DemoScenes.EveryScenePlaysWithoutErrorsOrWarnings" PROPERTIES COST 60)
set_tests_properties("DemoReadmeGpu.EveryQuotedCommandEndsWellWithAReadableLog" PROPERTIES COST 150)
