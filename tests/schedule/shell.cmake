set_tests_properties([=[shell.GtkTray.TheIndicatorsMenuEndsTheProgram]=] PROPERTIES COST 17)
