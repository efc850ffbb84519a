set_tests_properties([=[platform.GtkShell.FileDialogsInOneProcessInBothOrders]=] PROPERTIES COST 30)
set_tests_properties([=[platform.Fuzz.RtfReader]=] PROPERTIES COST 12)
set_tests_properties([=[platform.BackendGtkClipboard.TextAndPicturesCrossToTheDesktop]=] PROPERTIES COST 8)
set_tests_properties([=[platform.BackendGtkCursor.ProgramCursorReachesTheDisplay]=] PROPERTIES COST 8)
