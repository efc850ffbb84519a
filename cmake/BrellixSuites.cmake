# Read by ctest (a directory's TEST_INCLUDE_FILES, through the small file brellix_suite_tests
# writes per test program): registers the program's tests, one ctest test per test suite.
#
# Each test case as a process of its own pays the program's start every time (the sanitizers'
# start, the desktop libraries, the leak check at exit), which is most of a short case's time.
# So every suite runs in one process, `<program> --gtest_filter=<Suite>.*`, as the ctest test
# "<folder>.<Suite>". A suite whose cases together take long (their seconds in
# tests/schedule/<folder>.cases) is cut into parts of consecutive cases, each named
# "<folder>.<Suite>.<n>of<parts>" and run with the list of its cases, so that no test holds a
# processor for long at the end of a parallel run. Cases named ALONE keep a process of their
# own, "<folder>.<Suite>.<Case>": they test something only a fresh process shows.
#
# The cases are listed when ctest starts (the program's --gtest_list_tests), again only when
# the program, its case costs or this script changed since the last listing.
#
# Set by the including file:
#   brellix_program     the test program
#   brellix_target      its target name (for the error when it is not built)
#   brellix_folder      the tested folder, the first part of every test name
#   brellix_emulator    a command the program runs under (a display), or empty
#   brellix_workdir     the working directory of the listing and of the tests
#   brellix_alone       "Suite.Case" names that run in a process of their own
#   brellix_cases       the only cases registered ("Suite.Case", or "Suite.*" for a whole
#                       suite), or empty for all
#   brellix_properties  the text of the test properties every test of the program carries
#   brellix_costs       the file of case costs (may be missing)
#   brellix_listing     where the registration is kept between runs
#   brellix_names       where the names of all the program's cases are written, one a line
#                       (for the test that checks the costs file, brellix_schedule_checks)
#   brellix_settings    the including file (a change to it lists the cases again)

# The seconds a part may take before it is cut, in the units of the costs file (a whole run
# with three tests at a time on three busy processors, where the longest single cases take
# 60 to 90 s); a suite's start and end count as brellix_start_cost; a case not in the costs
# file counts as brellix_case_cost.
set(brellix_part_limit 30)
set(brellix_start_cost 2)
set(brellix_case_cost 0.05)

if(NOT EXISTS "${brellix_program}")
  # A test that fails and says why, instead of a silently empty list.
  add_test("${brellix_folder}.${brellix_target}_NOT_BUILT" "${brellix_program}")
  return()
endif()

# Adds two decimal numbers of seconds (CMake's math has integers only): works in milliseconds.
function(brellix_ms seconds out)
  if(seconds MATCHES "^([0-9]+)\\.([0-9]*)$")
    set(whole ${CMAKE_MATCH_1})
    string(SUBSTRING "${CMAKE_MATCH_2}000" 0 3 fraction)
    string(REGEX REPLACE "^0+([0-9])" "\\1" fraction "${fraction}")
  else()
    set(whole ${seconds})
    set(fraction 0)
  endif()
  math(EXPR ms "${whole} * 1000 + ${fraction}")
  set(${out} ${ms} PARENT_SCOPE)
endfunction()

function(brellix_seconds ms out)
  math(EXPR whole "${ms} / 1000")
  math(EXPR tenths "(${ms} % 1000) / 100")
  set(${out} "${whole}.${tenths}" PARENT_SCOPE)
endfunction()

# Writes one test: its name, the gtest filter it runs with and its cost in milliseconds.
function(brellix_write_test name filter cost_ms)
  set(command "")
  foreach(part IN LISTS brellix_emulator)
    string(APPEND command " [==[${part}]==]")
  endforeach()
  string(APPEND command " [==[${brellix_program}]==] [==[--gtest_filter=${filter}]==]")
  brellix_seconds(${cost_ms} cost)
  file(APPEND "${brellix_listing}.new"
    "add_test([==[${name}]==]${command})\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${brellix_workdir}]==]"
    " COST ${cost} ${brellix_properties})\n")
endfunction()

# Registers one suite: whole, or cut into parts of consecutive cases of about equal cost.
function(brellix_write_suite suite)
  set(cases ${brellix_cases_${suite}})
  set(total 0)
  set(excluded "")
  set(kept "")
  foreach(case IN LISTS cases)
    list(FIND brellix_alone "${suite}.${case}" alone)
    if(alone GREATER_EQUAL 0)
      brellix_write_test("${brellix_folder}.${suite}.${case}" "${suite}.${case}"
        ${brellix_start_ms} )
      string(APPEND excluded ":${suite}.${case}")
      continue()
    endif()
    list(APPEND kept ${case})
    set(ms ${brellix_case_ms})
    if(DEFINED "brellix_cost_${suite}.${case}")
      set(ms ${brellix_cost_${suite}.${case}})
    endif()
    set(ms_${case} ${ms})
    math(EXPR total "${total} + ${ms}")
  endforeach()
  if(kept STREQUAL "")
    return()
  endif()
  math(EXPR parts "(${total} + ${brellix_limit_ms} - 1) / ${brellix_limit_ms}")
  if(parts LESS_EQUAL 1 AND brellix_partial_${suite})
    # Some of the suite's cases are left out: the filter names the others.
    list(TRANSFORM kept PREPEND "${suite}." OUTPUT_VARIABLE named)
    list(JOIN named ":" filter)
    math(EXPR cost "${total} + ${brellix_start_ms}")
    brellix_write_test("${brellix_folder}.${suite}" "${filter}" ${cost})
    return()
  endif()
  if(parts LESS_EQUAL 1)
    set(filter "${suite}.*")
    if(NOT excluded STREQUAL "")
      string(SUBSTRING "${excluded}" 1 -1 excluded)
      set(filter "${suite}.*-${excluded}")
    endif()
    math(EXPR cost "${total} + ${brellix_start_ms}")
    brellix_write_test("${brellix_folder}.${suite}" "${filter}" ${cost})
    return()
  endif()
  # Part n ends once the cases so far reach n / parts of the suite's cost. A case costlier than
  # a part may end several parts' shares at once: the parts are counted before they are named.
  set(part 1)
  set(done 0)
  set(filter "")
  set(cost 0)
  set(filters "")
  set(costs "")
  list(LENGTH kept count)
  set(index 0)
  foreach(case IN LISTS kept)
    math(EXPR index "${index} + 1")
    math(EXPR done "${done} + ${ms_${case}}")
    math(EXPR cost "${cost} + ${ms_${case}}")
    string(APPEND filter ":${suite}.${case}")
    math(EXPR bound "${total} * ${part} / ${parts}")
    if(done GREATER_EQUAL bound OR index EQUAL count)
      string(SUBSTRING "${filter}" 1 -1 filter)
      list(APPEND filters "${filter}")
      math(EXPR cost "${cost} + ${brellix_start_ms}")
      list(APPEND costs ${cost})
      while(part LESS parts AND done GREATER_EQUAL bound)
        math(EXPR part "${part} + 1")
        math(EXPR bound "${total} * ${part} / ${parts}")
      endwhile()
      set(filter "")
      set(cost 0)
    endif()
  endforeach()
  list(LENGTH filters made)
  if(made EQUAL 1)
    brellix_write_test("${brellix_folder}.${suite}" "${filters}" ${costs})
    return()
  endif()
  math(EXPR last "${made} - 1")
  foreach(n RANGE ${last})
    list(GET filters ${n} filter)
    list(GET costs ${n} cost)
    math(EXPR number "${n} + 1")
    brellix_write_test("${brellix_folder}.${suite}.${number}of${made}" "${filter}" ${cost})
  endforeach()
endfunction()

function(brellix_list_suites)
  execute_process(
    COMMAND ${brellix_emulator} "${brellix_program}" --gtest_list_tests
    WORKING_DIRECTORY "${brellix_workdir}"
    TIMEOUT 60
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${brellix_program} failed (${result}):\n${output}\n${errors}")
  endif()

  brellix_ms(${brellix_part_limit} limit_ms)
  brellix_ms(${brellix_start_cost} start_ms)
  brellix_ms(${brellix_case_cost} case_ms)
  set(brellix_limit_ms ${limit_ms})
  set(brellix_start_ms ${start_ms})
  set(brellix_case_ms ${case_ms})

  # The costs file: "<seconds> <Suite>.<Case>" per line, "#" starts a comment line.
  if(EXISTS "${brellix_costs}")
    file(STRINGS "${brellix_costs}" lines REGEX "^[0-9]")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([0-9.]+)[ \t]+([^ \t]+)")
        set(name ${CMAKE_MATCH_2})
        brellix_ms(${CMAKE_MATCH_1} ms)
        set("brellix_cost_${name}" ${ms})
      endif()
    endforeach()
  endif()

  # A suite line is "Suite." (a typed suite adds "  # TypeParam = ..."), a case line
  # "  Case" (a parameterised one adds "  # GetParam() = ..."). The comments may hold any
  # character: they are cut off before the output is split into lines.
  string(REGEX REPLACE "  #[^\n]*" "" output "${output}")
  string(REPLACE ";" "" output "${output}")
  string(REPLACE "[" "" output "${output}")
  string(REPLACE "]" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites "")
  set(suite "")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.$")
      set(suite ${CMAKE_MATCH_1})
      list(APPEND suites ${suite})
      set(brellix_cases_${suite} "")
      set(disabled_${suite} TRUE)
    elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
      set(case ${CMAKE_MATCH_1})
      string(APPEND names "${suite}.${case}\n")
      # Disabled cases run only when asked for by hand (or by another case).
      if(suite MATCHES "^DISABLED_" OR case MATCHES "^DISABLED_")
        continue()
      endif()
      if(brellix_cases)
        # (ctest reads this file without the policy that makes IN_LIST an operator)
        list(FIND brellix_cases "${suite}.${case}" named)
        list(FIND brellix_cases "${suite}.*" whole)
        if(named LESS 0 AND whole LESS 0)
          set(brellix_partial_${suite} TRUE)
          continue()
        endif()
      endif()
      set(disabled_${suite} FALSE)
      list(APPEND brellix_cases_${suite} ${case})
    endif()
  endforeach()

  file(WRITE "${brellix_listing}.new"
    "# The tests of ${brellix_program}, one per suite or part of a suite.\n")
  foreach(suite IN LISTS suites)
    if(disabled_${suite})
      continue()
    endif()
    brellix_write_suite(${suite})
  endforeach()
  file(RENAME "${brellix_listing}.new" "${brellix_listing}")
  file(WRITE "${brellix_names}" "${names}")
endfunction()

if(NOT EXISTS "${brellix_listing}"
   OR NOT EXISTS "${brellix_names}"
   OR "${brellix_program}" IS_NEWER_THAN "${brellix_listing}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${brellix_listing}"
   OR (EXISTS "${brellix_costs}" AND "${brellix_costs}" IS_NEWER_THAN "${brellix_listing}")
   OR "${brellix_settings}" IS_NEWER_THAN "${brellix_listing}")
  brellix_list_suites()
endif()
include("${brellix_listing}")
