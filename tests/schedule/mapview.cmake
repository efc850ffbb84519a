set_tests_properties([=[mapview.RandomEdit.TwoThousandSteps]=] PROPERTIES COST 41)
set_tests_properties([=[mapview.KeyTable.EveryKey]=] PROPERTIES COST 7)
set_tests_properties([=[mapview.MapPaint.PictureInBandsIsThePictureInOnePiece]=] PROPERTIES COST 6)
set_tests_properties([=[mapview.MapExport.ImageFilesOfAMapThatFitsTheWindow]=] PROPERTIES COST 5)
