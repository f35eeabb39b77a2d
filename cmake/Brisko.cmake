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
  set_property(TARGET ${name} PROPERTY BRISKO_TEST_PROGRAM ON)
  # Under the sanitizers, the graphics processor with every check (sdk/gx).
  set_property(TARGET ${name} PROPERTY BRISKO_CHECKED_GX ON)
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
  set_property(TARGET ${name} PROPERTY BRISKO_CHECKED_GX ON)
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

# brisko_game_bench(<name> DEPS <libs>...)
# A benchmark of whole game frames on the assembled test disc: the game linked,
# blocks taken from the pools given back to them, the disc built first and its
# folder passed in.
function(brisko_game_bench name)
  brisko_bench(${name} ${ARGN})
  if(NOT TARGET ${name})
    return()
  endif()
  target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/core/hostnew_for_tests.cpp)
  target_link_libraries(${name} PRIVATE brisko_game)
  if(TARGET brisko_test_disc)
    add_dependencies(${name} brisko_test_disc)
    target_compile_definitions(${name} PRIVATE BRISKO_TEST_DISC_DIR="${CMAKE_BINARY_DIR}/disc")
  endif()
endfunction()

# Every target made in <dir> and the folders below it.
function(_brisko_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _brisko_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# brisko_lighten_sanitizer_build()
# Optimising test code under the sanitizers took most of the build's time, and
# -Og keeps every check, so in a sanitizer build everything under
# tests/ and the disc writers' libraries under tools/ (which the tests link)
# compile at -Og, still instrumented; the product's libraries and the program
# keep the build type's optimisation. The command-line programs of tools/ and
# bench/, which only run at build time or by hand, are not instrumented. At -Og
# GCC lacks the value ranges -Wformat-truncation needs and warns on bounded
# loops; the default build still checks these files with it at -O2.
function(brisko_lighten_sanitizer_build)
  if(NOT BRISKO_SANITIZE)
    return()
  endif()
  _brisko_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    string(REGEX MATCH "^[^/]+" top "${rel}")
    if(type STREQUAL "EXECUTABLE" AND top MATCHES "^(tools|bench)$")
      set_property(TARGET ${t} PROPERTY BRISKO_UNINSTRUMENTED ON)
    elseif(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$" AND top MATCHES "^(tests|tools)$")
      target_compile_options(${t} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Og>
                             $<$<AND:$<CONFIG:Release,RelWithDebInfo,MinSizeRel>,$<CXX_COMPILER_ID:GNU>>:-Wno-format-truncation>)
    endif()
  endforeach()
endfunction()

# brisko_fixed_address_test_programs()
# The programs under tests/ link at a fixed address. CTest starts a test
# program once a test case and some tests start a helper program a thousand
# times; a position-independent program applied all its relocations at every
# start (about 1.4 million in the largest under the sanitizers, their global
# descriptors among them), some 40 % of a start that took longer than most
# test cases. The game's programs stay position-independent.
function(brisko_fixed_address_test_programs)
  _brisko_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    if(type STREQUAL "EXECUTABLE" AND rel MATCHES "^tests(/|$)")
      target_link_options(${t} PRIVATE -no-pie)
    endif()
  endforeach()
endfunction()

# brisko_relative_test_paths()
# Through the compiler cache, the paths into the tree that test programs are
# compiled with (NAME="/path" definitions) become relative to the build's top
# folder, where every test case runs, as __FILE__ already is: the objects then
# hold no path of this clone, and a clone in another folder hits the cache. A
# build folder outside the tree keeps the paths as they are.
function(brisko_relative_test_paths)
  cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${CMAKE_BINARY_DIR}" NORMALIZE build_in_tree)
  if(NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES "CCACHE_BASEDIR=" OR NOT build_in_tree)
    return()
  endif()
  _brisko_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(test ${t} BRISKO_TEST_PROGRAM)
    get_target_property(defs ${t} COMPILE_DEFINITIONS)
    if(NOT test OR NOT defs)
      continue()
    endif()
    set(relative)
    foreach(d IN LISTS defs)
      if(d MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=\"(/[^\"]*)\"$")
        set(name ${CMAKE_MATCH_1})
        set(path ${CMAKE_MATCH_2})
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${path}" NORMALIZE in_source)
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE in_build)
        if(in_source OR in_build)
          file(RELATIVE_PATH path ${CMAKE_BINARY_DIR} ${path})
          string(REGEX REPLACE "(.)/$" "\\1" path "${path}")
          if(path STREQUAL "")
            set(path .)
          endif()
          set(d "${name}=\"${path}\"")
        endif()
      endif()
      list(APPEND relative "${d}")
    endforeach()
    set_property(TARGET ${t} PROPERTY COMPILE_DEFINITIONS "${relative}")
  endforeach()
endfunction()

# brisko_scenario_test_threads()
# A scenario run's game starts a raster worker for every core, and each idle
# worker spins a while before it sleeps: under `ctest -j` many runs side by
# side asked for many times the machine's cores, and a sanitized run took
# about a quarter more CPU time than with one worker. Every picture is the
# same at any worker count, so each test that runs the game (a scenario test
# of this folder that needs no other test's runs) gets
# BRISKO_SCENARIO_GX_THREADS workers and tells CTest, through PROCESSORS,
# that it takes that many cores. One worker a run costs the fewest CPU
# seconds; the suite's runs keep the cores busy side by side.
set(BRISKO_SCENARIO_GX_THREADS 1 CACHE STRING "Raster workers of each scenario test's game run (0: one a core)")
function(brisko_scenario_test_threads)
  set(threads ${BRISKO_SCENARIO_GX_THREADS})
  if(threads LESS 1)
    return()
  endif()
  get_property(tests DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY TESTS)
  list(FILTER tests INCLUDE REGEX "^brisko\\.scenario_")
  foreach(t IN LISTS tests)
    get_test_property(${t} FIXTURES_REQUIRED needs)
    if(needs)
      continue()
    endif()
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT BRISKO_GX_THREADS=${threads})
    set_property(TEST ${t} PROPERTY PROCESSORS ${threads})
  endforeach()
endfunction()
