set_tests_properties([=[sidebars.BottomBar.A200MegabyteFileIsAttachedAndExportedWhole]=] PROPERTIES COST 21)
set_tests_properties([=[sidebars.FolderTree.AFolderDeleteTheStoreRefusesPartWayKeepsEveryRowAndEveryItem]=] PROPERTIES COST 11)
set_tests_properties([=[sidebars.FolderTree.ARenameTheStoreRefusesShowsTheStoredNameAndSaysWhy]=] PROPERTIES COST 6)
set_tests_properties([=[sidebars.StickyNotes.TenThousandNotesListAndScroll]=] PROPERTIES COST 5)
