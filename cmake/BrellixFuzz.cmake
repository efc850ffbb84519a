# libFuzzer targets, built with clang whatever compiler builds the rest.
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
include_guard(GLOBAL)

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

# The object of one source in the shared pool: the path from the top of the tree, '/' made '_'.
function(brellix_fuzz_object_path source out)
  file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source})
  string(REPLACE "/" "_" name ${name})
  set(${out} ${CMAKE_BINARY_DIR}/fuzz-objects/${name}.o PARENT_SCOPE)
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

  set(pool)
  foreach(fuzzer IN LISTS fuzzers)
    get_property(sources GLOBAL PROPERTY BRELLIX_FUZZER_${fuzzer}_SOURCES)
    list(APPEND pool ${sources})
  endforeach()
  list(REMOVE_DUPLICATES pool)
  foreach(source IN LISTS pool)
    brellix_fuzz_object_path(${source} object)
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source})
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${launcher} ${BRELLIX_CLANGXX} ${flags} -fsanitize=fuzzer-no-link ${includes}
              -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Compiling ${name} for the fuzzers"
      VERBATIM)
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
      brellix_fuzz_object_path(${source} object)
      list(APPEND objects ${object})
    endforeach()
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
