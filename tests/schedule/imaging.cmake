set_tests_properties([=[imaging.Fuzz.EveryReader]=] PROPERTIES COST 76)
