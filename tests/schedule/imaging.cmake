set_tests_properties([=[imaging.Fuzz.EveryReader]=] PROPERTIES COST 57)
set_tests_properties([=[imaging.Mutation.EveryMutatedFileDecodesOrFailsWithAReason]=] PROPERTIES COST 10)
set_tests_properties([=[imaging.Bmp.FilesMadeByPeersDecodeAsTheyReadThem]=] PROPERTIES COST 7)
