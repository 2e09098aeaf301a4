# A program's version block, described once in its version_block.json: as the C++ table that the
# Linux face reads, and as the VERSIONINFO statement of the Windows resource script.
#
# qn_version_block(<json> CPP <file> NAME <variable> | RC <file>)
#   CPP: defines `const VersionInfo <variable>` and its string table `<variable>Strings`.
#   RC:  the VERSIONINFO resource (identifier 1) under the block's own language.
# Both are written at configure time, and only when their text changes.

# The fixed part's symbolic values, as both faces spell them.
set(QN_VERSION_SYMBOLS VOS__WINDOWS32=0x4 VFT_APP=0x1)

function(qn_version_block json)
  cmake_parse_arguments(V "" "CPP;NAME;RC" "" ${ARGN})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${json}")
  file(READ "${json}" text)
  file(RELATIVE_PATH source "${PROJECT_SOURCE_DIR}" "${json}")

  foreach(field fileVersion productVersion)
    set(parts)
    foreach(i RANGE 3)
      string(JSON part GET "${text}" ${field} ${i})
      list(APPEND parts ${part})
    endforeach()
    set(${field} ${parts})
  endforeach()
  foreach(field fileFlagsMask fileFlags fileOS fileType fileSubtype stringTable)
    string(JSON ${field} GET "${text}" ${field})
  endforeach()
  string(JSON language GET "${text}" translation 0)
  string(JSON codePage GET "${text}" translation 1)
  string(JSON count LENGTH "${text}" strings)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON key GET "${text}" strings ${i} 0)
    string(JSON value GET "${text}" strings ${i} 1)
    # Plain printable text only: it goes into C++ and resource-script literals unescaped.
    if("${key}${value}" MATCHES "[^ -~]" OR "${key}${value}" MATCHES "[\"\\]")
      message(FATAL_ERROR "${json}: ${key} holds a quote, a backslash or a non-printable character")
    endif()
  endforeach()

  if(V_CPP)
    set(out "// Made from ${source} by version_block.cmake; edit that file.\n")
    string(APPEND out "constexpr VersionString ${V_NAME}Strings[] = {\n")
    foreach(i RANGE ${last})
      string(JSON key GET "${text}" strings ${i} 0)
      string(JSON value GET "${text}" strings ${i} 1)
      string(APPEND out "    {\"${key}\", \"${value}\"},\n")
    endforeach()
    string(JOIN ", " fv ${fileVersion})
    string(JOIN ", " pv ${productVersion})
    string(APPEND out "};\n\nconst VersionInfo ${V_NAME}{\n"
      "    {${fv}},\n    {${pv}},\n    ${fileFlagsMask},\n    ${fileFlags},\n    ${fileOS},\n"
      "    ${fileType},\n    ${fileSubtype},\n    0,\n    0,\n    \"${stringTable}\",\n"
      "    ${V_NAME}Strings,\n    ${language},\n    ${codePage},\n};\n")
    qn_write_if_changed("${V_CPP}" "${out}")
  endif()

  if(V_RC)
    foreach(field fileOS fileType)
      foreach(symbol IN LISTS QN_VERSION_SYMBOLS)
        string(REPLACE "=" ";" pair "${symbol}")
        list(GET pair 0 name)
        list(GET pair 1 number)
        if(${field} STREQUAL name)
          set(${field} ${number})
        endif()
      endforeach()
    endforeach()
    math(EXPR primary "${language} & 0x3FF" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR sub "${language} >> 10" OUTPUT_FORMAT HEXADECIMAL)
    string(JOIN "," fv ${fileVersion})
    string(JOIN "," pv ${productVersion})
    string(CONCAT out "// Made from ${source} by version_block.cmake; edit that file.\n"
      "LANGUAGE ${primary}, ${sub}\n"
      "1 VERSIONINFO\n"
      "FILEVERSION ${fv}\nPRODUCTVERSION ${pv}\n"
      "FILEFLAGSMASK ${fileFlagsMask}\nFILEFLAGS ${fileFlags}\nFILEOS ${fileOS}\n"
      "FILETYPE ${fileType}\nFILESUBTYPE ${fileSubtype}\n"
      "BEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"${stringTable}\"\n    BEGIN\n")
    foreach(i RANGE ${last})
      string(JSON key GET "${text}" strings ${i} 0)
      string(JSON value GET "${text}" strings ${i} 1)
      string(APPEND out "      VALUE \"${key}\", \"${value}\"\n")
    endforeach()
    string(APPEND out "    END\n  END\n  BLOCK \"VarFileInfo\"\n  BEGIN\n"
      "    VALUE \"Translation\", ${language}, ${codePage}\n  END\nEND\n")
    qn_write_if_changed("${V_RC}" "${out}")
  endif()
endfunction()

function(qn_write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()
