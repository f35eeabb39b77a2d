# The race's part of the test disc, included by the disc's CMakeLists.txt:
# track 26's and track 23's marker and checkpoint sets (markerc, into a folder
# of the build), the race's archives that hold them with the models and
# textures (scenetool from rccars_scene.txt and rccars23_scene.txt, copied beside
# the sets), and the race's physics scenes (physc from physics/*.txt).
set(rccars_src ${CMAKE_CURRENT_SOURCE_DIR}/rccars)
set(rccars_work ${CMAKE_CURRENT_BINARY_DIR}/rccars)
set(rccars_sets)
set(rccars_set_sources)
foreach(track 26 23)
  foreach(kind ".mkr|_mkr" "lanes.mkr|lanes_mkr" "strip.mkr|strip_mkr" ".cpt|_cpt")
    string(REPLACE "|" ";" parts "${kind}")
    list(GET parts 0 out_kind)
    list(GET parts 1 src_kind)
    list(APPEND rccars_set_sources "rccartrack${track}${out_kind}|rccartrack${track}${src_kind}.txt")
  endforeach()
endforeach()
foreach(pair IN LISTS rccars_set_sources)
  string(REPLACE "|" ";" parts ${pair})
  list(GET parts 0 out_name)
  list(GET parts 1 src_name)
  add_custom_command(
    OUTPUT ${rccars_work}/${out_name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${rccars_work}
    COMMAND markerc ${rccars_work}/${out_name} ${rccars_src}/${src_name}
    DEPENDS markerc ${rccars_src}/${src_name}
    COMMENT "Writing the race's ${out_name}"
    VERBATIM)
  list(APPEND rccars_sets ${rccars_work}/${out_name})
endforeach()

set(rccars_archives)
foreach(f minigames/rccars/tracks/rccartrack26.viv minigames/rccars/tracks/rccartrack26_shadow.viv
          minigames/rccars/rccars.viv)
  list(APPEND rccars_archives ${BRISKO_TEST_DISC_DIR}/data/${f})
endforeach()
add_custom_command(
  OUTPUT ${rccars_archives}
  COMMAND ${CMAKE_COMMAND} -E copy ${rccars_src}/rccars_scene.txt ${rccars_work}/rccars_scene.txt
  COMMAND scenetool ${rccars_work}/rccars_scene.txt ${BRISKO_TEST_DISC_DIR}
  DEPENDS scenetool ${rccars_src}/rccars_scene.txt ${rccars_sets}
  COMMENT "Writing the race's archives"
  VERBATIM)
list(APPEND brisko_test_disc_outputs ${rccars_archives})

# Track 23's two archives, from a scene text of their own.
set(rccars23_archives ${BRISKO_TEST_DISC_DIR}/data/minigames/rccars/tracks/rccartrack23.viv
                      ${BRISKO_TEST_DISC_DIR}/data/minigames/rccars/tracks/rccartrack23_shadow.viv)
add_custom_command(
  OUTPUT ${rccars23_archives}
  COMMAND ${CMAKE_COMMAND} -E copy ${rccars_src}/rccars23_scene.txt ${rccars_work}/rccars23_scene.txt
  COMMAND scenetool ${rccars_work}/rccars23_scene.txt ${BRISKO_TEST_DISC_DIR}
  DEPENDS scenetool ${rccars_src}/rccars23_scene.txt ${rccars_sets}
  COMMENT "Writing track 23's archives"
  VERBATIM)
list(APPEND brisko_test_disc_outputs ${rccars23_archives})

file(GLOB rccars_physics CONFIGURE_DEPENDS ${rccars_src}/physics/*.txt)
foreach(src IN LISTS rccars_physics)
  get_filename_component(scene_name ${src} NAME_WE)
  set(out ${BRISKO_TEST_DISC_DIR}/data/physics/${scene_name}.phys)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BRISKO_TEST_DISC_DIR}/data/physics
    COMMAND physc ${out} ${src}
    DEPENDS physc ${src}
    COMMENT "Writing the test disc's ${scene_name}.phys"
    VERBATIM)
  list(APPEND brisko_test_disc_outputs ${out})
endforeach()
