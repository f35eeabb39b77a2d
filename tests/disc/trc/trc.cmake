# The requirement library's strings, save images and name keyboard: loctool
# writes data/locale/trc/string.idx and one ".loc" file per language (Japanese
# from trc/strings_ja.txt, every other language a copy of trc/strings_en.txt);
# brisko_disc_trcdata writes the save images, the keyboard's layout and font,
# and the pointer's texels, which shapetool packs as cursor1.gsh to cursor4.gsh.
add_executable(brisko_disc_trcdata ${CMAKE_CURRENT_SOURCE_DIR}/trc/trcdata.cpp)
set(trc_src ${CMAKE_CURRENT_SOURCE_DIR}/trc)
set(trc_loc ${BRISKO_TEST_DISC_DIR}/data/locale/trc)
set(trc_loc_args)
set(trc_loc_outputs ${trc_loc}/string.idx)
foreach(file ENG_US FRE_FR GER_DE ITA_IT JPN_JP SPA_ES DUT_NL KOR_KR CHT_CN RUS_RU POR_PT SPA_MX)
  if(file STREQUAL "JPN_JP")
    list(APPEND trc_loc_args ${trc_loc}/${file}.loc ${trc_src}/strings_ja.txt)
  else()
    list(APPEND trc_loc_args ${trc_loc}/${file}.loc ${trc_src}/strings_en.txt)
  endif()
  list(APPEND trc_loc_outputs ${trc_loc}/${file}.loc)
endforeach()
add_custom_command(
  OUTPUT ${trc_loc_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${trc_loc}
  COMMAND loctool ${trc_loc}/string.idx ${trc_loc_args}
  DEPENDS loctool ${trc_src}/strings_en.txt ${trc_src}/strings_ja.txt
  COMMENT "Writing the test disc's requirement strings"
  VERBATIM)
set(trc_icons ${BRISKO_TEST_DISC_DIR}/data/saveicons)
set(trc_kb ${BRISKO_TEST_DISC_DIR}/data/keyboard)
set(trc_cursor ${CMAKE_CURRENT_BINARY_DIR}/trc_cursor.pix)
add_custom_command(
  OUTPUT ${trc_icons}/icon0.tpl ${trc_icons}/banner.tpl ${trc_kb}/sofkeybd.arc ${trc_kb}/WiiBitmapFontType1.brfnt
         ${trc_cursor}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${trc_icons} ${trc_kb}
  COMMAND brisko_disc_trcdata ${trc_icons}/icon0.tpl ${trc_icons}/banner.tpl ${trc_kb}/sofkeybd.arc
          ${trc_kb}/WiiBitmapFontType1.brfnt ${trc_cursor}
  DEPENDS brisko_disc_trcdata
  COMMENT "Writing the test disc's save images and keyboard files"
  VERBATIM)
set(trc_cursors)
foreach(n 1 2 3 4)
  add_custom_command(
    OUTPUT ${trc_kb}/cursor${n}.gsh
    COMMAND shapetool ${trc_kb}/cursor${n}.gsh name=cur${n},long=cursor${n},type=0x15,w=32,h=32,data=${trc_cursor}
    DEPENDS shapetool ${trc_cursor}
    COMMENT "Writing the test disc's keyboard pointer ${n}"
    VERBATIM)
  list(APPEND trc_cursors ${trc_kb}/cursor${n}.gsh)
endforeach()
list(APPEND brisko_test_disc_outputs ${trc_loc_outputs} ${trc_icons}/icon0.tpl ${trc_icons}/banner.tpl
     ${trc_kb}/sofkeybd.arc ${trc_kb}/WiiBitmapFontType1.brfnt ${trc_cursors})
