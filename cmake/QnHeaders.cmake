# A library hands its users its own headers, not the whole source tree: they are linked into a
# folder of the build tree, which becomes its users' include folder, under the same paths from
# the source root ("platform/net/winsock.h"). The library itself compiles against the source
# tree. A header of a library that a target does not link then does not compile there.
#
# qn_export_headers(<target> [FOLDER <folder from the source root>] [RECURSE] [EXCLUDE <name>...]
#                   [HEADERS <header from the source root>...])
#   FOLDER: the folder whose headers are handed on (default: the calling folder).
#   RECURSE: its subfolders' headers too.
#   EXCLUDE: file names kept to the library (headers that name a toolkit's types, say).
#   HEADERS: these headers instead of a folder's.
function(qn_export_headers target)
  cmake_parse_arguments(H "RECURSE" "FOLDER" "EXCLUDE;HEADERS" ${ARGN})
  if(NOT H_FOLDER)
    file(RELATIVE_PATH H_FOLDER "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(H_RECURSE)
    set(glob GLOB_RECURSE)
  else()
    set(glob GLOB)
  endif()
  if(H_HEADERS)
    set(headers ${H_HEADERS})
  else()
    file(${glob} headers RELATIVE "${PROJECT_SOURCE_DIR}" CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${H_FOLDER}/*.h")
  endif()
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  foreach(header IN LISTS headers)
    get_filename_component(name "${header}" NAME)
    if(name IN_LIST H_EXCLUDE)
      continue()
    endif()
    get_filename_component(dir "${root}/${header}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    if(NOT IS_SYMLINK "${root}/${header}")
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${header}" "${root}/${header}" SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}" INTERFACE "${root}")
  endif()
endfunction()
