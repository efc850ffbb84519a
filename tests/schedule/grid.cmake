set_tests_properties([=[grid.GridPrintGtk.SixPagesWithRepeatedHeadingsReachThePdf]=] PROPERTIES COST 16)
set_tests_properties([=[grid.GridPrintGtk.ATablesPagesCarryTheTitleHeaderFooterAndPageNumbers]=] PROPERTIES COST 15)
