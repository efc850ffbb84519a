# Run by the test "<folder>.ScheduledCasesExist" (brellix_schedule_checks in cmake/Brellix.cmake):
# every case that the folder's costs file gives seconds for is a case of one of the folder's test
# programs, as their listings found them when ctest started (cmake/BrellixSuites.cmake). A line
# of a case that was renamed or removed puts its seconds on nothing; the failure names the lines
# to take out (or tests/schedule/measure writes the file again from a whole run).
#   costs  the costs file, tests/schedule/<folder>.cases
#   names  the files of the programs' case names, separated by "|"
string(REPLACE "|" ";" names "${names}")
set(known "")
foreach(file IN LISTS names)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: its test program was not listed (is it built?)")
  endif()
  file(STRINGS "${file}" cases)
  list(APPEND known ${cases})
endforeach()
file(STRINGS "${costs}" lines REGEX "^[0-9]")
set(stale "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9.]+[ \t]+([^ \t]+)")
    list(FIND known "${CMAKE_MATCH_1}" at)
    if(at LESS 0)
      list(APPEND stale "${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
if(stale)
  list(JOIN stale "\n  " text)
  message(FATAL_ERROR "${costs} gives seconds for cases that no test program of its folder has:\n  ${text}")
endif()
