# Where an installed Nubesko puts its parts (GNUInstallDirs), and how the installed programs
# find each other: only by paths relative to their own directory, so that an installed tree
# can be moved (a package's root, a prefix given at install time) and still work.
#
#   bin/                         nubesko-emu, qcop, nubesko-test-download
#   libexec/nubesko/             the emulator of each platform, nubesko-emu-<platform>, and
#                                the meta-object compiler, nubesko-moc
#   lib/nubesko/platform/        the platform libraries, libnubesko-platform-<platform>.so
#                                (private: no soname promise, so not in the linker's path)
#   lib/nubesko/plugins/         the plug-in libraries, libnubesko-<build>.so
#   lib/cmake/NubeskoPlatform/   the CMake package; lib/pkgconfig/ the pkg-config files
#   include/nubesko-platform/    the platform's headers
#   share/nubesko/skins/         the emulator's default skins
#   share/nubesko/pictures/      the sample pictures (weather, overlay, wallpaper)
#   share/nubesko/sdk/           what a plug-in build takes from the SDK besides the headers
#
# The build tree has its own layout (bin/, lib/, plugins/, skins/ under the build directory);
# the programs look there first and then in the installed places (NubeskoLayout.h).
include(GNUInstallDirs)

set(NUBESKO_INSTALL_EMULATOR_DIR ${CMAKE_INSTALL_LIBEXECDIR}/nubesko)
# Not directly in lib/nubesko/: the packages would run ldconfig for a directory it never reads,
# and keep their maintainer scripts after removal.
set(NUBESKO_INSTALL_PLATFORM_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR}/nubesko/platform)
set(NUBESKO_INSTALL_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/nubesko/plugins)
set(NUBESKO_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/NubeskoPlatform)
set(NUBESKO_INSTALL_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(NUBESKO_INSTALL_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/nubesko-platform)
set(NUBESKO_INSTALL_SKIN_DIR ${CMAKE_INSTALL_DATADIR}/nubesko/skins)
set(NUBESKO_INSTALL_PICTURE_DIR ${CMAKE_INSTALL_DATADIR}/nubesko/pictures)
set(NUBESKO_INSTALL_SDK_DATA_DIR ${CMAKE_INSTALL_DATADIR}/nubesko/sdk)
set(NUBESKO_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/nubesko-dev)

# _nubesko_relative(<out> <from-dir> <to-dir>): the path from one installed directory to
# another, both relative to the prefix (or absolute, as a user may set them).
function(_nubesko_relative out from to)
    foreach(var from to)
        if(NOT IS_ABSOLUTE "${${var}}")
            set(${var} "/prefix/${${var}}")
        endif()
    endforeach()
    file(RELATIVE_PATH path "${from}" "${to}")
    if(path STREQUAL "")
        set(path ".")
    endif()
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

_nubesko_relative(NUBESKO_LAYOUT_EMULATORS_FROM_BIN ${CMAKE_INSTALL_BINDIR} ${NUBESKO_INSTALL_EMULATOR_DIR})
_nubesko_relative(NUBESKO_LAYOUT_PLUGINS_FROM_EMULATORS ${NUBESKO_INSTALL_EMULATOR_DIR} ${NUBESKO_INSTALL_PLUGIN_DIR})
_nubesko_relative(NUBESKO_LAYOUT_SKINS_FROM_EMULATORS ${NUBESKO_INSTALL_EMULATOR_DIR} ${NUBESKO_INSTALL_SKIN_DIR})
_nubesko_relative(NUBESKO_LAYOUT_LIBRARIES_FROM_EMULATORS ${NUBESKO_INSTALL_EMULATOR_DIR} ${NUBESKO_INSTALL_PLATFORM_LIBRARY_DIR})
_nubesko_relative(NUBESKO_LAYOUT_SDK_DATA_FROM_BIN ${CMAKE_INSTALL_BINDIR} ${NUBESKO_INSTALL_SDK_DATA_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/NubeskoLayout.h.in ${CMAKE_BINARY_DIR}/generated/NubeskoLayout.h @ONLY)
