# CPack's settings for the two Debian packages, one from each install component.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${QN_PACKAGES})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE ${PROJECT_NAME})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# A component's description is its package's: the synopsis on the first line, then the rest.
set(CPACK_DEBIAN_QUISTRAL-NEMBRIN_PACKAGE_NAME quistral-nembrin)
set(CPACK_DEBIAN_QUISTRAL-NEMBRIN_DESCRIPTION
"find and list network hardware (MAC) addresses on the desktop
Two small desktop tools that show hardware (MAC) addresses.

Quistral finds the MAC address of a computer on the local network: it
resolves a host name or an IPv4 address and reads the MAC address from this
machine's IPv4 neighbour (ARP) table. Nembrin lists the MAC addresses of this
machine's network adapters.")
# Qt finds no X11 platform without its plugins, which no library links.
set(CPACK_DEBIAN_QUISTRAL-NEMBRIN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_QUISTRAL-NEMBRIN_PACKAGE_RECOMMENDS "qt6-wayland")
# The same two jobs in a terminal, over ssh and in scripts.
set(CPACK_DEBIAN_QUISTRAL-NEMBRIN_PACKAGE_SUGGESTS "quistral-nembrin-cli")

set(CPACK_DEBIAN_QUISTRAL-NEMBRIN-CLI_PACKAGE_NAME quistral-nembrin-cli)
set(CPACK_DEBIAN_QUISTRAL-NEMBRIN-CLI_DESCRIPTION
"find and list network hardware (MAC) addresses on the command line
Two command-line tools that show hardware (MAC) addresses, in a terminal,
over ssh and in scripts, without a desktop.

quistral-cli gives the MAC address of a host on the local network from the
kernel's neighbour table, IPv4 and IPv6, or lists the whole table.
nembrin-cli lists this machine's network adapters with their MAC addresses.
Both name the vendor of each address from the IEEE registry and write text
or JSON.")
# libc and libmnl come from what the tools link; the vendor names from ieee-data, which the
# package's index of them follows through a trigger; net-snmp's library from what the SNMP module
# links, recommended; SQLite from what the watch program links (cli/depends.cmake works them out
# when cpack runs).
set(CPACK_DEBIAN_QUISTRAL-NEMBRIN-CLI_PACKAGE_DEPENDS "")
set(CPACK_DEBIAN_QUISTRAL-NEMBRIN-CLI_PACKAGE_RECOMMENDS "ieee-data")
set(CPACK_QN_CLI_TOOLS "${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_BINDIR}/quistral-cli"
                       "${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_BINDIR}/nembrin-cli"
                       "${QN_MODULE_OUTPUT_DIR}/quistral-cli-watch")
set(CPACK_QN_CLI_MODULES "${QN_MODULE_OUTPUT_DIR}/snmp.so")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_SOURCE_DIR}/cli/depends.cmake")
set(CPACK_DEBIAN_QUISTRAL-NEMBRIN-CLI_PACKAGE_CONTROL_EXTRA
  "${CMAKE_CURRENT_SOURCE_DIR}/cli/postinst;${CMAKE_CURRENT_SOURCE_DIR}/cli/postrm;${CMAKE_CURRENT_SOURCE_DIR}/cli/triggers")

# The module's folder decides whether CPack adds ldconfig calls: under lib/<multiarch> it adds none.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT QN_MODULE_SUBDIR STREQUAL "lib/${CMAKE_LIBRARY_ARCHITECTURE}/${PROJECT_NAME}")
  message(WARNING "The Debian package wants the module in lib/${CMAKE_LIBRARY_ARCHITECTURE}/${PROJECT_NAME}, "
                  "not ${QN_MODULE_SUBDIR}: leave CMAKE_INSTALL_LIBDIR at its default")
endif()
