set_tests_properties([=[grid.GridPrintGtk.SixPagesWithRepeatedHeadingsReachThePdf]=] PROPERTIES COST 13)
set_tests_properties([=[grid.GridPrintGtk.ATablesPagesCarryTheTitleHeaderFooterAndPageNumbers]=] PROPERTIES COST 12)
set_tests_properties([=[grid.GridPrintPages.PagesThroughTheRecordingPrinterAsPictures]=] PROPERTIES COST 4)
