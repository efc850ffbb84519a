# libFuzzer targets, built with clang whatever compiler builds the rest, and the tests that run
# them.
#
# brellix_fuzzer(<name> ENTRY <file> [SOURCES <files...>] [LIBRARIES <targets...>]
#                [PACKAGES <pkg-config modules...>] [LINK <libraries...>])
# declares the fuzzer <folder of the caller in the build tree>/<name>, made of its entry file, the
# listed sources and every .cpp source of the listed libraries. Its path is returned in <name>_PATH.
#
# Every source any fuzzer needs is compiled once, with one set of flags, into one object of a
# shared pool, each object a build step of its own so they compile in parallel; every fuzzer is
# linked from the objects of that pool. The pool and the links are made once every folder is
# read (brellix_fuzz_build, deferred to the end of the top folder).
#
# In unity builds (BRELLIX_UNITY) the pool's sources are compiled in batches of up to
# BRELLIX_FUZZ_UNITY_BATCH files of one folder, so the headers and the inline code they share are
# parsed, instrumented and emitted once per batch. A batch only holds sources that exactly the
# same fuzzers use, so every fuzzer still links exactly the code it names. Entry files and the
# files listed in BRELLIX_UNITY_ALONE are compiled alone.
#
# brellix_fuzz_test(<name> [LONG] COMMAND <script> <arguments...>) adds a test that runs a fuzzer
# through its script; the scripts pass BRELLIX_FUZZ_INPUT_SECONDS to libFuzzer as its limit for
# one input. A test of the default suite has none (0): on a busy machine one slow input may take
# any time, so there a run judges only crashes, sanitizer reports and its script's own checks,
# never time. A LONG test (label "long", run when asked for) holds every input to 20 seconds, so
# that inputs slow enough to hang a user's program are still found.
include_guard(GLOBAL)
set(BRELLIX_FUZZ_UNITY_BATCH 8 CACHE STRING "Fuzzer pool sources per compiler run in unity builds")

find_program(BRELLIX_CLANGXX NAMES clang++ clang++-14 REQUIRED)


function(brellix_fuzzer name)
  cmake_parse_arguments(F "" "ENTRY" "SOURCES;LIBRARIES;PACKAGES;LINK" ${ARGN})
  set(sources ${F_ENTRY} ${F_SOURCES})
  foreach(library IN LISTS F_LIBRARIES)
    get_target_property(dir ${library} SOURCE_DIR)
    get_target_property(library_sources ${library} SOURCES)
    foreach(source IN LISTS library_sources)
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${source})
        set(source ${dir}/${source})
      endif()
      list(APPEND sources ${source})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES sources)

  set(link_libraries ${F_LINK})
  # Found here: what finding the tool sets lives in the scope of the caller.
  find_package(PkgConfig REQUIRED)
  foreach(package IN LISTS F_PACKAGES)
    pkg_check_modules(BRELLIX_FUZZ_${package} REQUIRED ${package})
    set_property(GLOBAL APPEND PROPERTY BRELLIX_FUZZ_INCLUDES ${BRELLIX_FUZZ_${package}_INCLUDE_DIRS})
    list(PREPEND link_libraries ${BRELLIX_FUZZ_${package}_LINK_LIBRARIES})
  endforeach()

  set(path ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set_property(GLOBAL APPEND PROPERTY BRELLIX_FUZZ_ENTRIES ${F_ENTRY})
  set_property(GLOBAL APPEND PROPERTY BRELLIX_FUZZERS ${name})
  set_property(GLOBAL PROPERTY BRELLIX_FUZZER_${name}_PATH ${path})
  set_property(GLOBAL PROPERTY BRELLIX_FUZZER_${name}_SOURCES ${sources})
  set_property(GLOBAL PROPERTY BRELLIX_FUZZER_${name}_LINK ${link_libraries})
  set(${name}_PATH ${path} PARENT_SCOPE)

  get_property(deferred GLOBAL PROPERTY BRELLIX_FUZZ_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY BRELLIX_FUZZ_DEFERRED ON)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL brellix_fuzz_build)
  endif()
endfunction()

function(brellix_fuzz_test name)
  cmake_parse_arguments(T "LONG" "" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${T_COMMAND})
  if(T_LONG)
    set_tests_properties(${name} PROPERTIES LABELS long ENVIRONMENT BRELLIX_FUZZ_INPUT_SECONDS=20)
  else()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT BRELLIX_FUZZ_INPUT_SECONDS=0)
  endif()
endfunction()

# The object of one source in the shared pool: the path from the top of the tree, '/' made '_'.
function(brellix_fuzz_object_path source out)
  file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source})
  string(REPLACE "/" "_" name ${name})
  set(${out} ${CMAKE_BINARY_DIR}/fuzz-objects/${name}.o PARENT_SCOPE)
endfunction()

# brellix_fuzz_compile(<object> <file to compile> <sources it holds...>): one step of the pool,
# with the flags, include folders and launcher of brellix_fuzz_build.
function(brellix_fuzz_compile object file)
  file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${file})
  if(name MATCHES "^\\.\\.")
    file(RELATIVE_PATH name ${CMAKE_BINARY_DIR} ${file})
  endif()
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${launcher} ${BRELLIX_CLANGXX} ${flags} -fsanitize=fuzzer-no-link ${includes}
            -MD -MF ${object}.d -c ${file} -o ${object}
    DEPENDS ${file} ${ARGN}
    DEPFILE ${object}.d
    COMMENT "Compiling ${name} for the fuzzers"
    VERBATIM)
endfunction()

# brellix_fuzz_batch(<sources> <number> <object variable>): a file that includes the sources,
# compiled as one step of the pool; its object is returned.
function(brellix_fuzz_batch sources number out)
  list(LENGTH sources count)
  if(count EQUAL 1)
    brellix_fuzz_object_path(${sources} object)
    brellix_fuzz_compile(${object} ${sources} ${sources})
    set(${out} ${object} PARENT_SCOPE)
    return()
  endif()
  list(GET sources 0 first)
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${first})
  get_filename_component(dir ${dir} DIRECTORY)
  string(REPLACE "/" "_" dir ${dir})
  set(unity ${CMAKE_BINARY_DIR}/fuzz-objects/unity_${number}_${dir}.cpp)
  set(content "// Sources of the fuzzers' pool compiled as one batch.\n")
  foreach(source IN LISTS sources)
    string(APPEND content "#include \"${source}\"\n")
  endforeach()
  # Written only when it changes, so a new configure does not rebuild the batch.
  file(CONFIGURE OUTPUT ${unity} CONTENT "${content}" @ONLY)
  set(object ${CMAKE_BINARY_DIR}/fuzz-objects/unity_${number}_${dir}.o)
  brellix_fuzz_compile(${object} ${unity} ${sources})
  set(${out} ${object} PARENT_SCOPE)
endfunction()

function(brellix_fuzz_build)
  # Line tables are what a crash report needs for file and line of every frame, inlined ones
  # too, and they compile and link much faster than full debug information.
  set(flags -std=c++20 -O1 -gline-tables-only -fno-omit-frame-pointer
    -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
  get_property(fuzzers GLOBAL PROPERTY BRELLIX_FUZZERS)
  get_property(include_dirs GLOBAL PROPERTY BRELLIX_FUZZ_INCLUDES)
  list(REMOVE_DUPLICATES include_dirs)
  set(includes -I${PROJECT_SOURCE_DIR})
  foreach(dir IN LISTS include_dirs)
    list(APPEND includes -isystem ${dir})
  endforeach()
  set(launcher)
  if(BRELLIX_CCACHE)
    set(launcher ${BRELLIX_CCACHE})
  endif()

  # Which fuzzers use each source, in the order the fuzzers name them.
  set(pool)
  foreach(fuzzer IN LISTS fuzzers)
    get_property(sources GLOBAL PROPERTY BRELLIX_FUZZER_${fuzzer}_SOURCES)
    foreach(source IN LISTS sources)
      list(APPEND pool ${source})
      list(APPEND "users_${source}" ${fuzzer})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES pool)

  # The batches: sources of one folder used by the same fuzzers, in pool order.
  get_property(entries GLOBAL PROPERTY BRELLIX_FUZZ_ENTRIES)
  set(groups)
  foreach(source IN LISTS pool)
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source})
    if(NOT BRELLIX_UNITY OR source IN_LIST entries OR name IN_LIST BRELLIX_UNITY_ALONE)
      brellix_fuzz_object_path(${source} object)
      brellix_fuzz_compile(${object} ${source} ${source})
      set("object_${source}" ${object})
      continue()
    endif()
    get_filename_component(dir ${name} DIRECTORY)
    string(JOIN "+" users ${users_${source}})
    set(group "${dir}:${users}")
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
    endif()
    list(APPEND "group_${group}" ${source})
  endforeach()
  set(batch_number 0)
  foreach(group IN LISTS groups)
    set(batch)
    set(members ${group_${group}})
    list(LENGTH members left)
    foreach(source IN LISTS members)
      list(APPEND batch ${source})
      math(EXPR left "${left} - 1")
      list(LENGTH batch size)
      if(size LESS BRELLIX_FUZZ_UNITY_BATCH AND left GREATER 0)
        continue()
      endif()
      brellix_fuzz_batch("${batch}" ${batch_number} object)
      foreach(member IN LISTS batch)
        set("object_${member}" ${object})
      endforeach()
      math(EXPR batch_number "${batch_number} + 1")
      set(batch)
    endforeach()
  endforeach()

  # lld links the fuzzers, like the test programs, when it is there.
  set(linker)
  if(BRELLIX_LLD)
    set(linker -fuse-ld=lld)
  endif()
  set(outputs)
  foreach(fuzzer IN LISTS fuzzers)
    get_property(path GLOBAL PROPERTY BRELLIX_FUZZER_${fuzzer}_PATH)
    get_property(sources GLOBAL PROPERTY BRELLIX_FUZZER_${fuzzer}_SOURCES)
    get_property(link_libraries GLOBAL PROPERTY BRELLIX_FUZZER_${fuzzer}_LINK)
    set(objects)
    foreach(source IN LISTS sources)
      list(APPEND objects ${object_${source}})
    endforeach()
    list(REMOVE_DUPLICATES objects)
    add_custom_command(
      OUTPUT ${path}
      COMMAND ${BRELLIX_CLANGXX} ${flags} -fsanitize=fuzzer ${linker} ${objects}
              ${link_libraries} -lpthread -o ${path}
      DEPENDS ${objects}
      COMMENT "Linking the fuzzer ${fuzzer}"
      VERBATIM)
    list(APPEND outputs ${path})
  endforeach()
  add_custom_target(brellix_fuzzers ALL DEPENDS ${outputs})
endfunction()
