set_tests_properties([=[pages.OptionsPage.ThePasswordIsStoredAsASaltedHashOnlyWhenBothEntriesAgree]=] PROPERTIES COST 5)
