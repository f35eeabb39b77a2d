# The dart shootout's part of the test disc, included by the disc's
# CMakeLists.txt: the course's marker set (markerc, into a folder of the
# build) and the game's archives that hold it with the models and textures
# (scenetool from dartshootout_scene.txt, copied beside the set).
set(ds_src ${CMAKE_CURRENT_SOURCE_DIR}/dartshootout)
set(ds_work ${CMAKE_CURRENT_BINARY_DIR}/dartshootout)
add_custom_command(
  OUTPUT ${ds_work}/ds_course00_propset.mkr
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ds_work}
  COMMAND markerc ${ds_work}/ds_course00_propset.mkr ${ds_src}/ds_course00_propset_mkr.txt
  DEPENDS markerc ${ds_src}/ds_course00_propset_mkr.txt
  COMMENT "Writing the shootout's ds_course00_propset.mkr"
  VERBATIM)
set(ds_archives)
foreach(n ds_dart ds_dart_hostile ds_largedart ds_dartgun_high ds_dartgun_low ds_shield ds_largeshield
          ds_target_pinup_innocent ds_target_pinup_innocent_dead ds_target_pinup_hostile
          ds_target_pinup_hostile_dead ds_object_can ds_object_health ds_course00_propset)
  list(APPEND ds_archives ${BRISKO_TEST_DISC_DIR}/data/minigames/dartshootout/${n}.viv)
endforeach()
add_custom_command(
  OUTPUT ${ds_archives}
  COMMAND ${CMAKE_COMMAND} -E copy ${ds_src}/dartshootout_scene.txt ${ds_work}/dartshootout_scene.txt
  COMMAND scenetool ${ds_work}/dartshootout_scene.txt ${BRISKO_TEST_DISC_DIR}
  DEPENDS scenetool ${ds_src}/dartshootout_scene.txt ${ds_work}/ds_course00_propset.mkr
  COMMENT "Writing the shootout's archives"
  VERBATIM)
list(APPEND brisko_test_disc_outputs ${ds_archives})
