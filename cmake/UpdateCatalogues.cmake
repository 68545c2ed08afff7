# Brings po/ up to date with the sources.
# The freshly extracted template replaces the committed one when a text differs (its creation
# date alone is no change), and each catalogue of LINGUAS is merged with it.
#   cmake -DTEMPLATE=<fresh.pot> -DPO_DIR=<project>/po -P UpdateCatalogues.cmake
find_program(MSGMERGE msgmerge REQUIRED)
set(committed ${PO_DIR}/velnor-config-tool.pot)

function(read_without_date file out_var)
  set(text "")
  if(EXISTS ${file})
    file(READ ${file} text)
    string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"" "" text "${text}")
  endif()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

read_without_date(${TEMPLATE} fresh)
read_without_date(${committed} old)
if(NOT fresh STREQUAL old)
  file(COPY_FILE ${TEMPLATE} ${committed})
  message(STATUS "Updated ${committed}")
endif()

file(STRINGS ${PO_DIR}/LINGUAS languages REGEX "^[^#]")
foreach(language IN LISTS languages)
  string(STRIP "${language}" language)
  execute_process(COMMAND ${MSGMERGE} --quiet --update --backup=none ${PO_DIR}/${language}.po ${committed}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "msgmerge failed on ${language}.po")
  endif()
endforeach()
