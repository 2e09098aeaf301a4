# Every target includes our headers by their path from the source root ("platform/net/winsock.h").
# Which folder may include which is the table of edges in include_edges.py: the build checks every
# source against it before anything of ours compiles, and fails on an include that crosses an edge
# the table does not allow, whatever path it is written with.
include_directories(${PROJECT_SOURCE_DIR})

find_program(QN_PYTHON_EXECUTABLE NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT QN_PYTHON_EXECUTABLE)
  find_program(QN_PYTHON_EXECUTABLE NAMES python3 REQUIRED)
endif()

set(QN_INCLUDE_EDGES_STAMP "${CMAKE_BINARY_DIR}/include_edges.stamp")
set(globs)
foreach(top IN ITEMS cli frame platform remote_lookup adapter_list res)
  foreach(suffix IN ITEMS h hpp cpp cc inc)
    list(APPEND globs "${PROJECT_SOURCE_DIR}/${top}/*.${suffix}")
  endforeach()
endforeach()
file(GLOB_RECURSE qn_checked_sources CONFIGURE_DEPENDS ${globs})
add_custom_command(OUTPUT "${QN_INCLUDE_EDGES_STAMP}"
  COMMAND "${QN_PYTHON_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/cmake/include_edges.py"
          --source-dir "${PROJECT_SOURCE_DIR}" --stamp "${QN_INCLUDE_EDGES_STAMP}"
  DEPENDS ${qn_checked_sources} "${PROJECT_SOURCE_DIR}/cmake/include_edges.py"
  COMMENT "Checking every include against the table of folder edges"
  VERBATIM)
add_custom_target(qn_include_edges ALL DEPENDS "${QN_INCLUDE_EDGES_STAMP}")

# Run once the whole tree is read: every target that compiles waits for the check.
function(qn_wait_for_include_edges directory)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      add_dependencies(${target} qn_include_edges)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    qn_wait_for_include_edges("${subdirectory}")
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL qn_wait_for_include_edges "${PROJECT_SOURCE_DIR}")
