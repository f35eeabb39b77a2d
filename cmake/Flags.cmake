# Compiler settings shared by every target of the project.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

option(BRISKO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(BRISKO_TSAN "Build with ThreadSanitizer for x86-64-v3 (the graphics processor's vector paths); not with BRISKO_SANITIZE" OFF)
option(BRISKO_BUILD_TESTS "Build the test programs" ON)
option(BRISKO_BUILD_BENCH "Build the benchmarks" ON)
option(BRISKO_FUZZ "Build the fuzz targets for libFuzzer (clang)" OFF)
option(BRISKO_DEVELOPER_PROGRAM "Also build brisko-dev: the debug menu switched on and the script console" ON)
# Test programs compiled from unity files (cmake/UnityTests.cmake); the
# sanitizer build's default, where compiling the tests cost the most.
if(BRISKO_SANITIZE)
  option(BRISKO_UNITY_TESTS "Compile each test program from a few unity files" ON)
else()
  option(BRISKO_UNITY_TESTS "Compile each test program from a few unity files" OFF)
endif()
option(BRISKO_WERROR "Treat compiler warnings as errors (CI builds with it)" OFF)

add_library(brisko_options INTERFACE)
target_include_directories(brisko_options INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
# The game's numbers (trig polynomials, random generators, hashes) must come out
# bit-exact, so the compiler may never fuse a multiply and an add on its own.
target_compile_options(brisko_options INTERFACE -Wall -Wextra -ffp-contract=off -fno-strict-aliasing)
# GCC 12, once it inlines (-O2 and above), reports overlaps and overflows inside
# the standard library's own string and vector code that cannot happen (string
# concatenation, vector inserts); the unoptimised build keeps these warnings on.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(brisko_options INTERFACE
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Wno-restrict -Wno-array-bounds -Wno-stringop-overflow
                                                  -Wno-stringop-overread>)
endif()
if(BRISKO_WERROR)
  target_compile_options(brisko_options INTERFACE -Werror)
endif()
if(BRISKO_SANITIZE)
  # Every target is instrumented unless it is marked BRISKO_UNINSTRUMENTED (the
  # programs that only run at build time or by hand, see Brisko.cmake); they
  # still link the runtime, for the instrumented libraries they use.
  set(instrumented "$<NOT:$<BOOL:$<TARGET_PROPERTY:BRISKO_UNINSTRUMENTED>>>")
  target_compile_options(brisko_options INTERFACE
    $<${instrumented}:-fsanitize=address,undefined> $<${instrumented}:-fno-sanitize-recover=undefined>
    $<${instrumented}:-fno-omit-frame-pointer>)
  # A target may narrow the checks with options of its own, the list
  # BRISKO_SANITIZER_OPTIONS (after the flags above, which would otherwise
  # switch them on again).
  target_compile_options(brisko_options INTERFACE
    "$<${instrumented}:$<TARGET_PROPERTY:BRISKO_SANITIZER_OPTIONS>>")
  target_link_options(brisko_options INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(brisko_options INTERFACE BRISKO_ASAN=1)
  # Line tables are all a sanitizer report needs; full debug information made
  # the check build several times larger on disk and in the compiler cache.
  target_compile_options(brisko_options INTERFACE $<$<CONFIG:RelWithDebInfo>:-g1>)
endif()
if(BRISKO_TSAN)
  if(BRISKO_SANITIZE)
    message(FATAL_ERROR "BRISKO_TSAN and BRISKO_SANITIZE exclude each other")
  endif()
  target_compile_options(brisko_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer -march=x86-64-v3
                                                  $<$<CONFIG:RelWithDebInfo>:-g1>)
  target_link_options(brisko_options INTERFACE -fsanitize=thread)
endif()
if(BRISKO_FUZZ)
  target_compile_options(brisko_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
