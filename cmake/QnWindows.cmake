# The Windows build, included by the top level in place of the Linux one.

enable_language(RC)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
# Build steps written in Python run on Debian's interpreter.
find_program(QN_PYTHON_EXECUTABLE NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
# Vista and later: the IP Helper and Winsock calls the programs make are all there.
add_compile_definitions(_WIN32_WINNT=0x0600 WINVER=0x0600)

# Tests run under Wine in a prefix of this build tree's own, made on first use with the null
# display driver: a prefix belongs to one user, and a test that needs no pixels then needs no
# X server either.
set(QN_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/wine-run;${QN_WINE_PREFIX}")

if(BUILD_TESTING)
  find_package(Threads REQUIRED)
endif()

add_subdirectory(platform)

# The programs stand on the Win32 dialog framework; without it only the platform layer and its
# tests build.
if(EXISTS "${PROJECT_SOURCE_DIR}/platform/ui/win32/CMakeLists.txt")
  set(QN_WIN32_UI ON)
else()
  set(QN_WIN32_UI OFF)
  message(STATUS "No Win32 dialog framework (platform/ui/win32): building the platform layer only")
endif()

add_subdirectory(res)
if(QN_WIN32_UI)
  add_subdirectory(remote_lookup)
  add_subdirectory(frame)
  add_subdirectory(adapter_list)
endif()

option(QN_BUILD_BENCHMARKS "Build the start-up benchmark under bench/startup/win32 (run by hand)" OFF)
if(QN_BUILD_BENCHMARKS AND QN_WIN32_UI)
  add_subdirectory(bench/startup/win32)
endif()

# The downloads: the package test reads their names.
include(packaging/windows.cmake)

if(BUILD_TESTING)
  add_subdirectory(tests)
endif()
