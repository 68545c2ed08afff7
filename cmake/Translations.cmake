# The wizard's translations (gettext, text domain velnor-config-tool).
# po/ holds the template made from the sources and one catalogue per language of po/LINGUAS:
#   - `cmake --build BUILD --target pot` extracts BUILD/po/velnor-config-tool.pot;
#   - `cmake --build BUILD --target update-po` brings po/velnor-config-tool.pot and each
#     po/LL.po up to date with the sources (after texts change);
#   - the normal build compiles each po/LL.po into BUILD/locale/LL/LC_MESSAGES/ and makes the
#     translated desktop entries and metainfo under BUILD/packaging/.
find_program(MSGFMT msgfmt REQUIRED)
find_program(XGETTEXT xgettext REQUIRED)
find_program(MSGMERGE msgmerge REQUIRED)

set(VELNOR_TEXT_DOMAIN velnor-config-tool)
set(VELNOR_PO_DIR ${PROJECT_SOURCE_DIR}/po)
set(VELNOR_TEMPLATE ${PROJECT_BINARY_DIR}/po/${VELNOR_TEXT_DOMAIN}.pot)
set(VELNOR_EXTRACT_TEMPLATE ${PROJECT_SOURCE_DIR}/cmake/ExtractTemplate.cmake)

# A language added to LINGUAS is built without configuring again by hand.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELNOR_PO_DIR}/LINGUAS)
file(STRINGS ${VELNOR_PO_DIR}/LINGUAS VELNOR_LANGUAGES REGEX "^[^#]")
list(TRANSFORM VELNOR_LANGUAGES STRIP)

add_custom_target(pot
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${VELNOR_TEMPLATE}
          -P ${VELNOR_EXTRACT_TEMPLATE}
  BYPRODUCTS ${VELNOR_TEMPLATE}
  COMMENT "Extracting the translation template"
  VERBATIM)
add_custom_target(update-po
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${VELNOR_TEMPLATE} -DPO_DIR=${VELNOR_PO_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/UpdateCatalogues.cmake
  DEPENDS pot
  COMMENT "Merging the template into po/"
  VERBATIM)

set(catalogues)
set(po_files)
foreach(language IN LISTS VELNOR_LANGUAGES)
  set(po ${VELNOR_PO_DIR}/${language}.po)
  set(mo_dir ${PROJECT_BINARY_DIR}/locale/${language}/LC_MESSAGES)
  set(mo ${mo_dir}/${VELNOR_TEXT_DOMAIN}.mo)
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${mo_dir}
    COMMAND ${MSGFMT} --output-file=${mo} ${po}
    DEPENDS ${po}
    COMMENT "Compiling the ${language} catalogue"
    VERBATIM)
  list(APPEND catalogues ${mo})
  list(APPEND po_files ${po})
  install(FILES ${mo} DESTINATION share/locale/${language}/LC_MESSAGES)
endforeach()

# The desktop entries and the metainfo with every language's texts merged in (msgfmt reads
# po/LINGUAS and the catalogues itself).
set(VELNOR_TRANSLATED_DIR ${PROJECT_BINARY_DIR}/packaging)
set(translated_files)
foreach(name com.velnor.ConfigurationTool.desktop autostart.desktop com.velnor.ConfigurationTool.metainfo.xml)
  if(name MATCHES "\\.desktop$")
    set(kind --desktop)
  else()
    set(kind --xml)
  endif()
  add_custom_command(
    OUTPUT ${VELNOR_TRANSLATED_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELNOR_TRANSLATED_DIR}
    COMMAND ${MSGFMT} ${kind} --template=${PROJECT_SOURCE_DIR}/packaging/${name} -d ${VELNOR_PO_DIR}
            --output-file=${VELNOR_TRANSLATED_DIR}/${name}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${name} ${po_files} ${VELNOR_PO_DIR}/LINGUAS
    COMMENT "Translating ${name}"
    VERBATIM)
  list(APPEND translated_files ${VELNOR_TRANSLATED_DIR}/${name})
endforeach()

add_custom_target(translations ALL DEPENDS ${catalogues} ${translated_files})
