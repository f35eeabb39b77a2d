# The home button menu's files under data/home: hbmtool writes the layout
# archives (one per console language and the plain one, all from
# home/layout.txt), the two sound banks and the ban icon; the message table and
# the configuration are copied as they stand.
set(home_src ${CMAKE_CURRENT_SOURCE_DIR}/home)
set(home_dir ${BRISKO_TEST_DISC_DIR}/data/home)
set(home_outputs)
foreach(name homeBtn homeBtn_ENG homeBtn_GER homeBtn_FRA homeBtn_SPA homeBtn_ITA homeBtn_NED)
  add_custom_command(
    OUTPUT ${home_dir}/${name}.arc
    COMMAND ${CMAKE_COMMAND} -E make_directory ${home_dir}
    COMMAND hbmtool layout ${home_dir}/${name}.arc ${home_src}/layout.txt
    DEPENDS hbmtool ${home_src}/layout.txt
    COMMENT "Writing the test disc's ${name}.arc"
    VERBATIM)
  list(APPEND home_outputs ${home_dir}/${name}.arc)
endforeach()
foreach(name SpeakerSe.arc HomeButtonSe.brsar)
  add_custom_command(
    OUTPUT ${home_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${home_dir}
    COMMAND hbmtool sounds ${home_dir}/${name} ${home_src}/sounds.txt
    DEPENDS hbmtool ${home_src}/sounds.txt
    COMMENT "Writing the test disc's ${name}"
    VERBATIM)
  list(APPEND home_outputs ${home_dir}/${name})
endforeach()
add_custom_command(
  OUTPUT ${home_dir}/homeBtnIcon.tpl
  COMMAND ${CMAKE_COMMAND} -E make_directory ${home_dir}
  COMMAND hbmtool icon ${home_dir}/homeBtnIcon.tpl ${home_src}/banicon.txt
  DEPENDS hbmtool ${home_src}/banicon.txt
  COMMENT "Writing the test disc's ban icon"
  VERBATIM)
foreach(name home.csv config.txt)
  add_custom_command(
    OUTPUT ${home_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${home_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${home_src}/${name} ${home_dir}/${name}
    DEPENDS ${home_src}/${name}
    COMMENT "Writing the test disc's ${name}"
    VERBATIM)
  list(APPEND home_outputs ${home_dir}/${name})
endforeach()
list(APPEND brisko_test_disc_outputs ${home_outputs} ${home_dir}/homeBtnIcon.tpl)
