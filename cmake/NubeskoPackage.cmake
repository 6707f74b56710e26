# Debian packages of the desktop tools, by CPack's DEB generator (docs/SDK.md, Packaging):
#
#   cmake --build --preset release --target package     build/release/nubesko-*.deb
#
#   nubesko-emulator  the install component "emulator": nubesko-emu, qcop,
#                     nubesko-test-download, the platform libraries the emulators run on
#                     (private, in /usr/lib/nubesko), every plug-in build, skins, pictures,
#                     man pages
#   nubesko-dev       the component "dev": the SDK (headers, moc, CMake package, pkg-config
#                     files), depending on the emulator package of the same version
#
# Depends: of both come from dpkg-shlibdeps (dpkg-dev) over the shared libraries the
# programs use.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nubesko)
set(CPACK_PACKAGE_VENDOR "Nubesko")
set(CPACK_PACKAGE_CONTACT "Nubesko developers <dev@nubesko.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://nubesko.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL emulator dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform libraries are the package's own, found through the programs' $ORIGIN path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_EMULATOR_PACKAGE_NAME nubesko-emulator)
set(CPACK_DEBIAN_EMULATOR_PACKAGE_SECTION misc)
set(CPACK_COMPONENT_EMULATOR_DESCRIPTION
"home-screen emulator for idle-screen phone plug-ins
nubesko-emu runs an idle-screen plug-in library of the phones in a desktop
stand-in for their home-screen framework: in a window, or driven by a script
on a virtual clock, with screenshots. It ships the Nubesko plug-in in all its
builds, the qcop tool that sends a message to a running emulator, and a
stand-in download program for tests.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME nubesko-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "nubesko-emulator (= ${PROJECT_VERSION}-1)")
set(CPACK_COMPONENT_DEV_DESCRIPTION
"SDK for idle-screen plug-ins of the Nubesko phones
The headers of the desktop stand-in for the phones' platform, one set for
its four generations, its meta-object compiler, a CMake package
(find_package(NubeskoPlatform COMPONENTS gen1)) and pkg-config files
(nubesko-platform-gen1 and so on), with which a plug-in is built for any
of the five phone builds and tried in nubesko-emu.")

include(CPack)
