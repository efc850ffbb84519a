# brellix_library(<name> <sources...>): one static library per folder.
function(brellix_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# brellix_test(<folder> <target> [SERIAL] [OFFICE] SOURCES <files...> LIBS <libs...>)
# Every test is registered with CTest under "<folder>.<Suite>.<Case>". SERIAL tests run while no
# other test runs (programs driven with keys on a display of their own, which a busy machine delays).
# OFFICE programs convert files with the office suite: one headless instance is started before the
# program's first test and ended after its last ("<folder>.<target>.OfficeStart" and "...Stop"),
# and every conversion of the program is handed to it instead of starting an office suite of its own.
function(brellix_test folder target)
  cmake_parse_arguments(T "SERIAL;OFFICE" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_precompile_headers(${target} REUSE_FROM brellix_test_pch)
  target_compile_definitions(${target} PRIVATE
    BRELLIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    BRELLIX_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  set(props ENVIRONMENT "BRELLIX_TEST_OUT=${CMAKE_BINARY_DIR}/test-out")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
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
  gtest_discover_tests(${target}
    TEST_PREFIX "${folder}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ${props})
endfunction()
