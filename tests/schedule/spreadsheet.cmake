set_tests_properties([=[spreadsheet.ExcelBookFiles.MutatedFilesEndInACleanResult]=] PROPERTIES COST 5)
