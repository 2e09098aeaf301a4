# The install layout. On a multiarch system the libraries' folder is lib/<multiarch> whatever the
# prefix, so that a plain configure lays out the install and the Debian package as the presets do;
# GNUInstallDirs alone picks it only for the prefix /usr. A CMAKE_INSTALL_LIBDIR given is kept.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CMAKE_INSTALL_LIBDIR)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries")
endif()
include(GNUInstallDirs)
