set_tests_properties([=[grid.GridPrintGtk]=] PROPERTIES COST 90)
