# A cross build's emulator, installed beside the desktop SDK so that a plug-in built for the
# phones' CPU runs from the installed SDK: install component "cross-emulator" of a cross build
# tree (build/armel) into the SDK's prefix,
#
#   cmake --install build/armel --prefix <prefix> --component cross-emulator
#
# puts under lib/nubesko/<triplet>/ a tree of the installed layout of its own (the emulators,
# the platform libraries, the Nubesko builds, the skins) with the runtime libraries they need
# from the sysroot (root/: what qemu-arm -L takes as the target's /), and bin/nubesko-emu-<arch>,
# the runner: `nubesko-emu-armel --build gen1 --library libx.so --script tour.txt` runs the
# emulator of the build's platform under qemu-arm as the phones' oldest core. Included by
# cmake/NubeskoInstall.cmake in a cross build only.

set(cross_prefix ${CMAKE_INSTALL_LIBDIR}/nubesko/${CMAKE_LIBRARY_ARCHITECTURE})
set(cross_arch armel)

foreach(platform IN LISTS NUBESKO_PLATFORMS)
    install(TARGETS nubesko-emu-${platform}
        RUNTIME DESTINATION ${cross_prefix}/${NUBESKO_INSTALL_EMULATOR_DIR} COMPONENT cross-emulator EXCLUDE_FROM_ALL)
    install(TARGETS nubesko-platform-${platform}
        LIBRARY DESTINATION ${cross_prefix}/${NUBESKO_INSTALL_PLATFORM_LIBRARY_DIR} COMPONENT cross-emulator
        EXCLUDE_FROM_ALL)
endforeach()
install(TARGETS ${NUBESKO_PLUGIN_TARGETS}
    LIBRARY DESTINATION ${cross_prefix}/${NUBESKO_INSTALL_PLUGIN_DIR} COMPONENT cross-emulator EXCLUDE_FROM_ALL)
install(DIRECTORY ${CMAKE_BINARY_DIR}/skins/ DESTINATION ${cross_prefix}/${NUBESKO_INSTALL_SKIN_DIR}
    COMPONENT cross-emulator EXCLUDE_FROM_ALL)

# The runner, with the build table's platforms.
set(NUBESKO_RUNNER_CASES "")
foreach(row IN LISTS NUBESKO_BUILD_TABLE)
    _nubesko_row("${row}" fields)
    list(GET fields 0 build)
    list(GET fields 1 platform)
    string(APPEND NUBESKO_RUNNER_CASES "    ${build}) platform=${platform} ;;\n")
endforeach()
list(GET NUBESKO_PLATFORMS 0 NUBESKO_RUNNER_ANY_PLATFORM)
string(REPLACE ";" ", " NUBESKO_RUNNER_BUILDS "${NUBESKO_BUILDS}")
_nubesko_relative(NUBESKO_RUNNER_PREFIX_FROM_BIN ${CMAKE_INSTALL_BINDIR} ${cross_prefix})
set(NUBESKO_RUNNER_EMULATOR_DIR ${NUBESKO_INSTALL_EMULATOR_DIR})
set(NUBESKO_RUNNER_ARCH ${cross_arch})
configure_file(${CMAKE_CURRENT_LIST_DIR}/nubesko-emu-cross.in ${CMAKE_BINARY_DIR}/nubesko-emu-${cross_arch} @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/nubesko-emu-${cross_arch} DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT cross-emulator EXCLUDE_FROM_ALL)

# The libraries the emulators need, from the sysroot, found at install time.
set(cross_programs)
foreach(platform IN LISTS NUBESKO_PLATFORMS)
    list(APPEND cross_programs $<TARGET_FILE:nubesko-emu-${platform}>)
endforeach()
install(CODE "
    set(programs \"${cross_programs}\")
    set(READELF \"${CMAKE_READELF}\")
    set(SYSROOT \"${CMAKE_SYSROOT}\")
    set(TRIPLET \"${CMAKE_LIBRARY_ARCHITECTURE}\")
    set(OWN \"${CMAKE_BINARY_DIR}/lib\")
    set(ROOT \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${cross_prefix}/root\")
    include(\"${CMAKE_CURRENT_LIST_DIR}/NubeskoCrossRuntime.cmake\")
    " COMPONENT cross-emulator EXCLUDE_FROM_ALL)
