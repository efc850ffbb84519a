set_tests_properties([=[platform.GtkShell.FileDialogsInOneProcessInBothOrders]=] PROPERTIES COST 120)
set_tests_properties([=[platform.Fuzz.RtfReader]=] PROPERTIES COST 13)
set_tests_properties([=[platform.BackendGtkClipboard.TextAndPicturesCrossToTheDesktop]=] PROPERTIES COST 19)
set_tests_properties([=[platform.BackendGtkCursor.ProgramCursorReachesTheDisplay]=] PROPERTIES COST 16)
# A real drag with the pointer, paced by xdotool's own pauses: on a loaded machine the drag can
# end before the program has begun it, so this one test runs while no other test runs.
set_tests_properties([=[platform.GtkShell.FilesDraggedOnTheDisplayArriveAsDroppedFiles]=] PROPERTIES RUN_SERIAL TRUE)
