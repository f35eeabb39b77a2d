# The requirement dialogs end to end (tests/scenarios/trc): the program with a
# watcher saves, loads and deletes the profile from the title with the script
# answering each dialog and types a name on the keyboard; the program
# as shipped, on a flash folder whose home quota is one block, shows the boot
# check's shortage and goes on to the title at its button, and on an empty one
# reaches the title as the watcher's run does; then the checks.
function(brisko_add_trc_scenario)
  if(NOT TARGET brisko)
    return()
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/tests/scenarios/trc)
  add_executable(brisko_trc_probe ${dir}/probe.cpp ${CMAKE_SOURCE_DIR}/foundation/base/MemMgrGlobalNew.cpp)
  target_link_libraries(brisko_trc_probe PRIVATE brisko_options brisko_game)
  add_dependencies(brisko_trc_probe brisko_test_disc)
  set(runs)
  foreach(run saves quota plain)
    list(APPEND runs brisko.scenario_trc_${run})
    set(program $<TARGET_FILE:brisko_trc_probe>)
    if(run MATCHES "^quota|plain")
      set(program $<TARGET_FILE:brisko>)
    endif()
    add_test(NAME brisko.scenario_trc_${run}
             COMMAND ${CMAKE_COMMAND} -DBRISKO=${program} -DDIR=${dir} -DOUT=${CMAKE_BINARY_DIR}/scenario-trc
                     -DSTEP=${run} -P ${dir}/run_trc.cmake)
  endforeach()
  add_test(NAME brisko.scenario_trc
           COMMAND ${CMAKE_COMMAND} -DCHECK=$<TARGET_FILE:brisko_pixelcheck> -DDIR=${dir}
                   -DOUT=${CMAKE_BINARY_DIR}/scenario-trc -DSTEP=check -P ${dir}/run_trc.cmake)
  set_tests_properties(${runs} PROPERTIES TIMEOUT 900 FIXTURES_SETUP brisko_trc_runs COST 600)
  set_tests_properties(brisko.scenario_trc PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED brisko_trc_runs)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL brisko_add_trc_scenario)
