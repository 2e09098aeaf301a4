# A Windows program's resource script: the icon IDR_MAINFRAME as an .ico resource made from the
# same PNG images the Linux face embeds, and the version block from the program's
# version_block.json. Each script is an object library that the program (and its test) links.

# The icon group and its images carry Persian (0x0429); the version block its own language.
set(QN_MAINFRAME_ICON_ID 128)
set(QN_MAINFRAME_ICON_LANGUAGE 0x0429)

function(qn_mainframe_icon out)
  set(images ${PROJECT_SOURCE_DIR}/res/common/mainframe_32.png ${PROJECT_SOURCE_DIR}/res/common/mainframe_16.png)
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${QN_PYTHON_EXECUTABLE} ${PROJECT_SOURCE_DIR}/res/common/png_to_ico.py "${out}" ${images}
    DEPENDS ${images} ${PROJECT_SOURCE_DIR}/res/common/png_to_ico.py
    COMMENT "Making the icon IDR_MAINFRAME"
    VERBATIM)
endfunction()

function(qn_resource_script program json icon)
  set(version_rc "${CMAKE_CURRENT_BINARY_DIR}/${program}_version.rc")
  qn_version_block("${json}" RC "${version_rc}")
  math(EXPR primary "${QN_MAINFRAME_ICON_LANGUAGE} & 0x3FF" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR sub "${QN_MAINFRAME_ICON_LANGUAGE} >> 10" OUTPUT_FORMAT HEXADECIMAL)
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${program}.rc")
  string(CONCAT text
    "// Made by res/common/resource_script.cmake: the icon and the version block of ${program}.\n"
    "LANGUAGE ${primary}, ${sub}\n"
    "${QN_MAINFRAME_ICON_ID} ICON \"${icon}\"\n"
    "#include \"${version_rc}\"\n")
  qn_write_if_changed("${rc}" "${text}")
  add_library(qn_rc_${program} OBJECT "${rc}")
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${icon};${version_rc}")
endfunction()
