set_tests_properties([=[platform.GtkShell.FileDialogsInOneProcessInBothOrders]=] PROPERTIES COST 120)
set_tests_properties([=[platform.Fuzz.RtfReader]=] PROPERTIES COST 13)
set_tests_properties([=[platform.BackendGtkClipboard.TextAndPicturesCrossToTheDesktop]=] PROPERTIES COST 19)
set_tests_properties([=[platform.BackendGtkCursor.ProgramCursorReachesTheDisplay]=] PROPERTIES COST 16)
