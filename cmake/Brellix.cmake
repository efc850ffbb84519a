# brellix_library(<name> <sources...>): one static library per folder.
function(brellix_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY BRELLIX_LIBRARIES ${name})
endfunction()

# brellix_test(<folder> <target> [SERIAL] [OFFICE] SOURCES <files...> LIBS <libs...>
#              [LABELS <labels...>] [ALONE <Suite.Case...>] [CASES <Suite.Case or Suite.*...>]
#              [ENVIRONMENT_MODIFICATION <NAME=op:value>])
# The program's tests are registered with CTest one per test suite, "<folder>.<Suite>", and run in
# one process per suite (brellix_suite_tests). SERIAL tests run while no other test runs (programs
# driven with keys on a display of their own, which a busy machine delays).
# OFFICE programs convert files with the office suite: one headless instance is started before the
# program's first test and ended after its last ("<folder>.<target>.OfficeStart" and "...Stop"),
# and every conversion of the program is handed to it instead of starting an office suite of its own.
# ALONE names the cases that test what only a fresh process shows: each keeps a process of its own.
# CASES registers only the cases named (a suite's every case as "Suite.*"); without it, all.
# ENVIRONMENT_MODIFICATION changes one variable of the tests' environment (the test property).
function(brellix_test folder target)
  cmake_parse_arguments(T "SERIAL;OFFICE" "ENVIRONMENT_MODIFICATION" "SOURCES;LIBS;LABELS;ALONE;CASES" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_precompile_headers(${target} REUSE_FROM brellix_test_pch)
  brellix_unity_test(${target})
  target_compile_definitions(${target} PRIVATE
    BRELLIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    BRELLIX_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  set(props ENVIRONMENT "BRELLIX_TEST_OUT=${CMAKE_BINARY_DIR}/test-out")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_ENVIRONMENT_MODIFICATION)
    list(APPEND props ENVIRONMENT_MODIFICATION "${T_ENVIRONMENT_MODIFICATION}")
  endif()
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(T_OFFICE)
    set(office ${CMAKE_BINARY_DIR}/test-out/office/${target})
    set(server ${PROJECT_SOURCE_DIR}/tests/spreadsheet/office-server)
    add_test(NAME ${folder}.${target}.OfficeStart COMMAND ${server} start ${office})
    add_test(NAME ${folder}.${target}.OfficeStop COMMAND ${server} stop ${office})
    set_tests_properties(${folder}.${target}.OfficeStart PROPERTIES FIXTURES_SETUP ${target}_office)
    set_tests_properties(${folder}.${target}.OfficeStop PROPERTIES FIXTURES_CLEANUP ${target}_office)
    list(APPEND props FIXTURES_REQUIRED ${target}_office
      ENVIRONMENT_MODIFICATION "BRELLIX_OFFICE_SERVER=set:${office}")
  endif()
  brellix_suite_tests(${target} FOLDER ${folder} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    ALONE ${T_ALONE} CASES ${T_CASES} PROPERTIES ${props})
endfunction()

# brellix_suite_tests(<target> FOLDER <folder> WORKING_DIRECTORY <dir> [EMULATOR <command...>]
#                     [ALONE <Suite.Case...>] [CASES <Suite.Case or Suite.*...>] [PROPERTIES <name> <value>...])
# Registers a test program's tests one per suite: when ctest starts, cmake/BrellixSuites.cmake
# lists the program's cases and adds the tests. EMULATOR is a command the program and its listing
# run under; every test carries the PROPERTIES.
function(brellix_suite_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 S "" "FOLDER;WORKING_DIRECTORY" "EMULATOR;ALONE;CASES;PROPERTIES")
  set(properties "")
  set(name "")
  foreach(item IN LISTS S_PROPERTIES)
    if(name STREQUAL "")
      set(name ${item})
      continue()
    endif()
    string(APPEND properties " ${name} [==[${item}]==]")
    set(name "")
  endforeach()
  set(emulator "")
  foreach(item IN LISTS S_EMULATOR)
    string(APPEND emulator " [==[${item}]==]")
  endforeach()
  set(alone "")
  foreach(item IN LISTS S_ALONE)
    string(APPEND alone " [==[${item}]==]")
  endforeach()
  set(cases "")
  foreach(item IN LISTS S_CASES)
    string(APPEND cases " [==[${item}]==]")
  endforeach()
  set(settings ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_settings.cmake)
  set(names ${CMAKE_CURRENT_BINARY_DIR}/${target}_cases.txt)
  set_property(GLOBAL APPEND PROPERTY BRELLIX_CASE_FOLDERS ${S_FOLDER})
  set_property(GLOBAL APPEND PROPERTY BRELLIX_CASE_NAMES_${S_FOLDER} ${names})
  file(GENERATE OUTPUT ${settings} CONTENT
"# The settings of ${target}'s tests: cmake/BrellixSuites.cmake registers them.
set(brellix_program [==[$<TARGET_FILE:${target}>]==])
set(brellix_target ${target})
set(brellix_folder ${S_FOLDER})
set(brellix_emulator${emulator})
set(brellix_workdir [==[${S_WORKING_DIRECTORY}]==])
set(brellix_alone${alone})
set(brellix_cases${cases})
set(brellix_properties [===[${properties}]===])
set(brellix_costs [==[${PROJECT_SOURCE_DIR}/tests/schedule/${S_FOLDER}.cases]==])
set(brellix_listing [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
set(brellix_names [==[${names}]==])
set(brellix_settings [==[${settings}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/BrellixSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${settings})
endfunction()

# brellix_schedule_checks([LABELS <labels...>]): for each folder whose test programs are
# registered by now and which has a costs file (tests/schedule/<folder>.cases), the test
# "<folder>.ScheduledCasesExist": every case the file gives seconds for is a case of one of the
# folder's programs (cmake/BrellixScheduleCheck.cmake). The costs are looked up by the names the
# programs list, so a line left behind by a renamed or removed case is otherwise never noticed.
function(brellix_schedule_checks)
  cmake_parse_arguments(C "" "" "LABELS" ${ARGN})
  get_property(folders GLOBAL PROPERTY BRELLIX_CASE_FOLDERS)
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    set(costs ${PROJECT_SOURCE_DIR}/tests/schedule/${folder}.cases)
    if(NOT EXISTS ${costs})
      continue()
    endif()
    get_property(names GLOBAL PROPERTY BRELLIX_CASE_NAMES_${folder})
    list(JOIN names "|" names)
    add_test(NAME ${folder}.ScheduledCasesExist
      COMMAND ${CMAKE_COMMAND} -Dcosts=${costs} -Dnames=${names} -P ${PROJECT_SOURCE_DIR}/cmake/BrellixScheduleCheck.cmake)
    if(C_LABELS)
      set_tests_properties(${folder}.ScheduledCasesExist PROPERTIES LABELS "${C_LABELS}")
    endif()
  endforeach()
endfunction()

# Unity builds (-DBRELLIX_UNITY=ON, which ./test sets): each library compiles its sources in
# batches of eight files per compiler run, so the standard headers and the inline code they
# share are parsed and instrumented once per batch instead of once per file. A file whose
# file-local names clash with another file of its library stays a compiler run of its own:
# list it in BRELLIX_UNITY_ALONE (path from the top of the tree).
option(BRELLIX_UNITY "Compile each library in batches of source files" OFF)
set(BRELLIX_UNITY_ALONE
  platform/window/Input.cpp
  platform/controls/Tooltip.cpp
  platform/controls/TreeView.cpp
  platform/shell/Printing.cpp
  platform/shell/TrayIcon.cpp
  docking/CSizingControlBarG.cpp
  grid/CUGCheckBoxType.cpp
  grid/CUGArrowType.cpp
  grid/CUGDropListType.cpp
  mapview/PngRowWriter.cpp
  sidebars/CTextStream.cpp)

# Called once every folder is added: turns unity builds on for the libraries.
function(brellix_unity_libraries)
  if(NOT BRELLIX_UNITY)
    return()
  endif()
  foreach(path IN LISTS BRELLIX_UNITY_ALONE)
    get_filename_component(dir ${PROJECT_SOURCE_DIR}/${path} DIRECTORY)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${path} DIRECTORY ${dir}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  get_property(libraries GLOBAL PROPERTY BRELLIX_LIBRARIES)
  foreach(library IN LISTS libraries)
    set_target_properties(${library} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A class with a member of a file-local type is fine in a .cpp file, but GCC warns about it
    # once that file is included into a batch.
    target_compile_options(${library} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endforeach()
endfunction()

# Unity builds of the test programs: a test program's files are compiled in batches of
# BRELLIX_TEST_UNITY_BATCH per compiler run. A test file is mostly the same test framework,
# standard library and inline code of the classes under test, which each compiler run
# instantiates, instruments and emits again; a batch does that once. The files of one test
# program therefore give their file-local helpers names that no other file of the program
# uses, and qualify a name where another file's `using namespace` would make it ambiguous.
set(BRELLIX_TEST_UNITY_BATCH 8 CACHE STRING "Test files per compiler run in unity builds")
function(brellix_unity_test target)
  if(NOT BRELLIX_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${BRELLIX_TEST_UNITY_BATCH})
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
