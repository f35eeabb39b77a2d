# The micro games end to end on the test disc: each script (run_micro.cmake
# names them) runs twice side by side with the watcher of probe.cpp, then
# one check compares the runs and the goldens.
function(brisko_add_micro_scenarios)
  if(NOT TARGET brisko)
    return()
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/tests/scenarios/micro)
  add_executable(brisko_micro_probe ${dir}/probe.cpp ${CMAKE_SOURCE_DIR}/foundation/base/MemMgrGlobalNew.cpp)
  target_link_libraries(brisko_micro_probe PRIVATE brisko_options brisko_game)
  add_dependencies(brisko_micro_probe brisko_test_disc)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL brisko_add_micro_scenarios)
