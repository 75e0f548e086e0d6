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
set(AS400_PACKAGE_MAINTAINER "AS/400 connection check maintainers <root@localhost>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${AS400_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
