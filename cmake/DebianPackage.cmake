# The Debian package of the program: `cpack -G DEB` in a plain build directory
# (scripts/package-check.sh builds and checks it). Run-time dependencies come from the shared
# libraries that the installed files link (dpkg-shlibdeps), plus what is loaded by name at run
# time: Qt's X11 platform plugin and the CJK font that the window names.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME as400check)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check that a workstation reaches an AS/400 (IBM i) database")
set(CPACK_PACKAGE_DESCRIPTION
    "AS400連線程式 (Project1) tests the two ways a workstation reaches an\n"
    "AS/400 database: through an ODBC data source configured on the workstation,\n"
    "and directly to a host given by name or address. It then shows the table\n"
    "named in the window in a grid, where edits are written back at once.\n"
    "It reaches the database through the unixODBC driver manager and a site's\n"
    "ODBC driver, such as the IBM i Access ODBC Driver.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
# A site that builds the package for its workstations names itself here
# (-DAS400_PACKAGE_MAINTAINER="Name <address>"); the default is a placeholder of the reserved
# domain example.org, never an address of the build machine.
set(AS400_PACKAGE_MAINTAINER "AS/400 connection check maintainers <as400check@example.org>"
    CACHE STRING "Maintainer of the Debian package, as Name <address>")
# A build directory configured before keeps the former default, an address of no host.
if(AS400_PACKAGE_MAINTAINER STREQUAL "AS/400 connection check maintainers <root@localhost>")
    set_property(CACHE AS400_PACKAGE_MAINTAINER PROPERTY VALUE
                 "AS/400 connection check maintainers <as400check@example.org>")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${AS400_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

# What Debian asks of every package's documentation directory: the copyright file in the
# machine-readable form and the changelog of the package's releases, compressed; with them the
# site guide that the manual page points to.
set(AS400_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in
               ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
as400_gzip(${CMAKE_BINARY_DIR}/debian/changelog.Debian ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
              ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
              ${PROJECT_SOURCE_DIR}/docs/site-guide.md
        DESTINATION ${AS400_PACKAGE_DOCDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${CPACK_PACKAGE_NAME})
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
