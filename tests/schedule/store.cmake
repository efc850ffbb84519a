set_tests_properties([=[store.IntegrityTest.TwoProgramsNeverGetTheSameId]=] PROPERTIES COST 7)
set_tests_properties([=[store.StoreFolderTest.RestoredBackupIsNotOverwrittenByTheOldStoresJournal]=] PROPERTIES COST 5)
set_tests_properties([=[store.SectorSizes/CrashTest.KilledWriterLeavesTheTransactionRolledBack/PowerSafe  # GetParam() = false]=] PROPERTIES COST 4)
