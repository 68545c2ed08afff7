# Extracts the translation template from the sources as they are now.
#   cmake -DSOURCE_DIR=<project> -DOUTPUT=<file.pot> -P ExtractTemplate.cmake
# The C++ sources with the keywords of src/utils/i18n.h, the interface definition by xgettext's
# own GtkBuilder rules, the desktop entries and the metainfo by its desktop and AppStream rules.
# The files are listed here, at each run, so a new source file is never left out. References name
# the file without its line, so that code moving within a file leaves the template as it is.
foreach(required SOURCE_DIR OUTPUT)
  if(NOT ${required})
    message(FATAL_ERROR "ExtractTemplate.cmake needs -D${required}=...")
  endif()
endforeach()
find_program(XGETTEXT xgettext REQUIRED)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
list(SORT sources)
list(APPEND sources resources/nvr.glade
     packaging/com.velnor.ConfigurationTool.desktop packaging/autostart.desktop
     packaging/com.velnor.ConfigurationTool.metainfo.xml)

get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 --add-comments=TRANSLATORS:
          --keyword=_ --keyword=N_ --keyword=C_:1c,2 --keyword=plural:1,2
          --keyword=textIn:2 --keyword=pluralIn:2,3
          --add-location=file --package-name=velnor-config-tool --package-version=1.0.0
          --msgid-bugs-address=recorders@velnor.example --copyright-holder=Velnor
          --directory=${SOURCE_DIR} --output=${OUTPUT} ${sources}
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
# xgettext's GtkBuilder rules come with a warning about their age on every run; only a failure counts.
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed (${status}): ${errors}")
endif()
