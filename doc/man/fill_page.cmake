# Builds one manual page for an install prefix: the page's template with the prefix filled in,
# through scdoc, compressed as Debian wants it. Run with cmake -P or included from an install rule.
# Takes QN_PAGE_TEMPLATE, QN_PAGE_OUTPUT (the .1.gz to write), QN_PAGE_PREFIX, QN_SCDOC, QN_GZIP and
# QN_RELEASE_EPOCH.
file(READ "${QN_PAGE_TEMPLATE}" text)
string(REPLACE "@QN_INSTALL_PREFIX@" "${QN_PAGE_PREFIX}" text "${text}")
get_filename_component(page_dir "${QN_PAGE_OUTPUT}" DIRECTORY)
get_filename_component(page_name "${QN_PAGE_OUTPUT}" NAME_WLE)
file(MAKE_DIRECTORY "${page_dir}")
file(WRITE "${page_dir}/${page_name}.scd" "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${QN_RELEASE_EPOCH} "${QN_SCDOC}"
                INPUT_FILE "${page_dir}/${page_name}.scd" OUTPUT_FILE "${page_dir}/${page_name}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scdoc cannot build ${page_name} from ${QN_PAGE_TEMPLATE}")
endif()
execute_process(COMMAND "${QN_GZIP}" -9nf "${page_dir}/${page_name}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot compress ${page_dir}/${page_name}")
endif()
