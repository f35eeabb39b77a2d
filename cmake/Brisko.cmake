# Helpers that keep each folder's CMakeLists.txt to a line or two.

# Adds every child folder that holds a CMakeLists.txt.
function(brisko_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# The SOURCES named, or else the sources of this folder and all folders below
# it minus the EXCLUDE names.
function(_brisko_sources out)
  cmake_parse_arguments(A "" "" "EXCLUDE;SOURCES" ${ARGN})
  if(A_SOURCES)
    set(${out} ${A_SOURCES} PARENT_SCOPE)
    return()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "/${ex}$")
  endforeach()
  list(SORT srcs)
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# brisko_library(<name> [DEPS targets...] [EXCLUDE files...] [SOURCES files...])
# One static library of every source under the current folder, or of the
# SOURCES named.
function(brisko_library name)
  cmake_parse_arguments(A "" "" "DEPS;EXCLUDE;SOURCES" ${ARGN})
  _brisko_sources(srcs EXCLUDE ${A_EXCLUDE} SOURCES ${A_SOURCES})
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC brisko_options ${A_DEPS})
endfunction()

# brisko_test(<name> [DEPS targets...] [EXCLUDE files...] [SOURCES files...])
# One GoogleTest program of every source under the current folder, or of the
# SOURCES named; each test case becomes a CTest test.
function(brisko_test name)
  cmake_parse_arguments(A "" "" "DEPS;EXCLUDE;SOURCES" ${ARGN})
  _brisko_sources(srcs EXCLUDE ${A_EXCLUDE} SOURCES ${A_SOURCES})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE brisko_options ${A_DEPS} GTest::gmock GTest::gtest_main)
  # From the build's top folder: ccache's base_dir makes __FILE__ relative to it,
  # and the golden-image tests find their pictures through __FILE__.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                       PROPERTIES TIMEOUT 300)
endfunction()

# brisko_fuzz(<name> SOURCES files... CORPUS dir [DEPS targets...])
# A fuzz target (LLVMFuzzerTestOneInput). The CTest run replays its seed corpus
# under the build's sanitizers.
function(brisko_fuzz name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(BRISKO_FUZZ)
    # libFuzzer's own main; -runs=0 replays the corpus once.
    add_executable(${name} ${A_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(replay -runs=0)
  else()
    add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/fuzz_replay.cpp)
    set(replay)
  endif()
  target_link_libraries(${name} PRIVATE brisko_options ${A_DEPS})
  add_test(NAME ${name}.corpus COMMAND ${name} ${replay} ${A_CORPUS})
  set_tests_properties(${name}.corpus PROPERTIES TIMEOUT 300)
endfunction()

# brisko_bench(<name> [DEPS targets...])
# One Google Benchmark program of every source under the current folder.
function(brisko_bench name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  _brisko_sources(srcs)
  if(NOT srcs OR NOT TARGET benchmark::benchmark)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE brisko_options ${A_DEPS} benchmark::benchmark_main)
endfunction()
