# What `cmake --install` puts where (the layout: cmake/NubeskoLayout.cmake), the SDK's CMake
# package and pkg-config files, and the Debian packages made of it (cmake/NubeskoPackage.cmake).
#
# Three install components, which the Debian packages follow:
#   emulator  the programs, the platform libraries they run on, the plug-in builds, the
#             skins and sample pictures, the man pages
#   dev       the SDK: headers, the meta-object compiler, the CMake package, the pkg-config
#             files, the platform record's source and the plug-ins' export list
# Included at the end of the top CMakeLists.txt, once every target exists.

# Every installed program finds the platform libraries relative to itself, so that the tree
# works wherever it is put.
set(emulator_rpath "$ORIGIN/${NUBESKO_LAYOUT_LIBRARIES_FROM_EMULATORS}")

# A program installed with a search path of its own gets it in the build tree too, with the
# build tree's place of the libraries after it: CMake would otherwise rewrite the build tree's
# path in place at install and so pads it with ':' (at least one, more where the installed one
# is longer), empty entries, which the loader takes as the current directory (a library
# planted where a user starts the program from would be loaded). Both entries are relative
# to the program; in either tree the other one names a place that layout never fills.
# tests/sdk/check_search_paths.sh checks every ELF file of the build and of an install.
function(nubesko_install_rpath target rpath)
    file(RELATIVE_PATH in_build_tree "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}" "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
    set_target_properties(${target} PROPERTIES
        INSTALL_RPATH "${rpath};$ORIGIN/${in_build_tree}"
        BUILD_WITH_INSTALL_RPATH ON)
endfunction()

install(TARGETS nubesko-emu qcop nubesko-test-download
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT emulator)

foreach(platform IN LISTS NUBESKO_PLATFORMS)
    nubesko_install_rpath(nubesko-emu-${platform} "${emulator_rpath}")
    install(TARGETS nubesko-emu-${platform}
        RUNTIME DESTINATION ${NUBESKO_INSTALL_EMULATOR_DIR} COMPONENT emulator)

    # The SDK's targets, in two files: NubeskoPlatform::headers-<platform> (what a plug-in
    # compiles against: the same for every CPU) and NubeskoPlatform::<platform> (the library,
    # for a program that hosts plug-ins: only for a consumer of this build's CPU, and only where
    # the emulator component is installed beside the SDK).
    set_target_properties(nubesko-platform-headers-${platform} PROPERTIES EXPORT_NAME headers-${platform})
    set_target_properties(nubesko-platform-${platform} PROPERTIES EXPORT_NAME ${platform})
    install(TARGETS nubesko-platform-headers-${platform} EXPORT NubeskoPlatform-headers-${platform})
    install(EXPORT NubeskoPlatform-headers-${platform}
        NAMESPACE NubeskoPlatform::
        FILE NubeskoPlatform-headers-${platform}-targets.cmake
        DESTINATION ${NUBESKO_INSTALL_CMAKE_DIR} COMPONENT dev)
    install(TARGETS nubesko-platform-${platform}
        EXPORT NubeskoPlatform-${platform}
        LIBRARY DESTINATION ${NUBESKO_INSTALL_PLATFORM_LIBRARY_DIR} COMPONENT emulator)
    install(EXPORT NubeskoPlatform-${platform}
        NAMESPACE NubeskoPlatform::
        FILE NubeskoPlatform-${platform}-targets.cmake
        DESTINATION ${NUBESKO_INSTALL_CMAKE_DIR} COMPONENT dev)
endforeach()

install(TARGETS ${NUBESKO_PLUGIN_TARGETS}
    LIBRARY DESTINATION ${NUBESKO_INSTALL_PLUGIN_DIR} COMPONENT emulator)

# The host tools: the meta-object compiler and the plug-in check run at build time on the
# machine that builds, whatever CPU the plug-in is built for (a cross build's tools would not
# run here).
set_target_properties(nubesko-moc PROPERTIES EXPORT_NAME moc)
set_target_properties(nubesko-check-plugin PROPERTIES EXPORT_NAME check-plugin)
install(TARGETS nubesko-moc EXPORT NubeskoPlatformTools
    RUNTIME DESTINATION ${NUBESKO_INSTALL_EMULATOR_DIR} COMPONENT dev)
install(TARGETS nubesko-check-plugin EXPORT NubeskoPlatformTools
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dev)
install(EXPORT NubeskoPlatformTools
    NAMESPACE NubeskoPlatform::
    FILE NubeskoPlatform-tools-targets.cmake
    DESTINATION ${NUBESKO_INSTALL_CMAKE_DIR} COMPONENT dev)

# The headers a plug-in includes: every platform header but the private *_p.h ones. They are
# one set for every platform: the generation is chosen by the compile definitions that the
# imported targets and the pkg-config files carry (ZSDK_GENERATION, ZSDK_RELEASE).
set(public_headers)
foreach(part IN ITEMS core gui toolkit setup homescreen)
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/${part}/*.h)
    list(FILTER headers EXCLUDE REGEX "_p\\.h$")
    list(APPEND public_headers ${headers})
endforeach()
install(FILES ${public_headers} DESTINATION ${NUBESKO_INSTALL_INCLUDE_DIR} COMPONENT dev)

# Skins and sample pictures, drawn at build time. The pictures are the demo's: weather
# pictures, the overlay and a wallpaper, for trying a plug-in in the installed emulator.
install(DIRECTORY ${CMAKE_BINARY_DIR}/skins/ DESTINATION ${NUBESKO_INSTALL_SKIN_DIR} COMPONENT emulator)
set(picture_dir ${CMAKE_BINARY_DIR}/pictures)
set(pictures back cloud partly rain sun wallpaper)
list(TRANSFORM pictures PREPEND ${picture_dir}/)
list(TRANSFORM pictures APPEND .png)
add_custom_command(OUTPUT ${pictures}
    COMMAND nubesko-sample-art ${picture_dir} >/dev/null
    DEPENDS nubesko-sample-art
    COMMENT "Drawing the sample pictures")
add_custom_target(nubesko-sample-pictures ALL DEPENDS ${pictures})
install(FILES ${pictures} DESTINATION ${NUBESKO_INSTALL_PICTURE_DIR} COMPONENT emulator)

# Installed compressed, as man finds them and Debian's policy asks (-n: no time stamp inside).
if(TARGET nubesko-man-pages)
    set(compressed_pages)
    # Each page with its program: the checker is the SDK's.
    foreach(page IN ITEMS nubesko-emu:emulator qcop:emulator nubesko-test-download:emulator nubesko-check-plugin:dev)
        string(REPLACE ":" ";" page "${page}")
        list(GET page 0 program)
        list(GET page 1 component)
        set(page ${CMAKE_BINARY_DIR}/man/man1/${program}.1)
        add_custom_command(OUTPUT ${page}.gz
            COMMAND gzip -9nkf ${page}
            DEPENDS ${page} nubesko-man-pages
            COMMENT "Compressing the man page of ${program}")
        list(APPEND compressed_pages ${page}.gz)
        install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
    endforeach()
    add_custom_target(nubesko-man-pages-compressed ALL DEPENDS ${compressed_pages})
endif()

# What a plug-in build takes besides the headers (made in the build tree by cmake/Nubesko.cmake
# and platform/CMakeLists.txt): the platform record's source (one per platform, naming it),
# the version script that leaves only the five entry points exported, and the symbols each
# platform defines, for the check after the link.
set(sdk_files ${NubeskoPlatform_SDK_DATA_DIR}/PlatformRecord.cpp ${NubeskoPlatform_SDK_DATA_DIR}/exports.map)
foreach(platform IN LISTS NUBESKO_PLATFORMS)
    list(APPEND sdk_files ${NubeskoPlatform_SDK_DATA_DIR}/platform-record-${platform}.cpp
        ${NubeskoPlatform_SDK_DATA_DIR}/platform-symbols-${platform}.txt)
endforeach()
install(FILES ${sdk_files} DESTINATION ${NUBESKO_INSTALL_SDK_DATA_DIR} COMPONENT dev)

# The cross build for the phones' CPU: a toolchain file for Debian's arm-linux-gnueabi
# compiler (-DCMAKE_TOOLCHAIN_FILE=<prefix>/share/nubesko/sdk/arm-linux-gnueabi.cmake).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/arm-linux-gnueabi.cmake DESTINATION ${NUBESKO_INSTALL_SDK_DATA_DIR}
    COMPONENT dev)

# The SDK's guide and the example plug-in, as a plug-in author reads and copies them.
install(FILES ${PROJECT_SOURCE_DIR}/docs/SDK.md DESTINATION ${NUBESKO_INSTALL_DOC_DIR} COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/clockline DESTINATION ${NUBESKO_INSTALL_DOC_DIR}/examples
    COMPONENT dev)

# The CMake package: find_package(NubeskoPlatform REQUIRED COMPONENTS gen1 ...).
include(CMakePackageConfigHelpers)
set(NUBESKO_PACKAGE_BUILD_TABLE "")
foreach(row IN LISTS NUBESKO_BUILD_TABLE)
    string(STRIP "${row}" row)
    string(APPEND NUBESKO_PACKAGE_BUILD_TABLE "    \"${row}\"\n")
endforeach()
set(NUBESKO_PACKAGE_PLATFORM_TABLE "")
foreach(row IN LISTS NUBESKO_PLATFORM_TABLE)
    string(STRIP "${row}" row)
    string(APPEND NUBESKO_PACKAGE_PLATFORM_TABLE "    \"${row}\"\n")
endforeach()
set(NUBESKO_PACKAGE_PLATFORMS "${NUBESKO_PLATFORMS}")
set(NUBESKO_INSTALL_EMULATOR_PROGRAM ${CMAKE_INSTALL_BINDIR}/nubesko-emu)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/NubeskoPlatformConfig.cmake.in
    ${CMAKE_BINARY_DIR}/sdk/NubeskoPlatformConfig.cmake
    INSTALL_DESTINATION ${NUBESKO_INSTALL_CMAKE_DIR}
    PATH_VARS NUBESKO_INSTALL_SDK_DATA_DIR NUBESKO_INSTALL_PLATFORM_LIBRARY_DIR NUBESKO_INSTALL_EMULATOR_PROGRAM
    NO_CHECK_REQUIRED_COMPONENTS_MACRO)
# Any CPU may use the package: what a plug-in takes of it (headers, the moc and the check as
# host tools, the record's source, the tables) is the same for every target; the config file
# imports the platform libraries only for a consumer of this build's own CPU.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/sdk/NubeskoPlatformConfigVersion.cmake
    COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES
        ${CMAKE_BINARY_DIR}/sdk/NubeskoPlatformConfig.cmake
        ${CMAKE_BINARY_DIR}/sdk/NubeskoPlatformConfigVersion.cmake
        ${CMAKE_CURRENT_LIST_DIR}/NubeskoPlugin.cmake
    DESTINATION ${NUBESKO_INSTALL_CMAKE_DIR} COMPONENT dev)

# pkg-config files: one per platform (nubesko-platform-<platform>: its headers and
# definitions, and its library for a program that hosts plug-ins) and one per build
# (nubesko-plugin-<build>: everything a plug-in of that build is compiled and linked with).
# The flags are the plug-in build rules' own (cmake/NubeskoPlugin.cmake). Their prefix is found
# from the file's own place (${pcfiledir}), so that a tree installed with `cmake --install
# --prefix P` is described right whatever prefix the build was configured with.
_nubesko_relative(NUBESKO_PC_PREFIX_FROM_PCFILEDIR ${NUBESKO_INSTALL_PKGCONFIG_DIR} /prefix)
# No trailing slash: the paths below add their own.
string(REGEX REPLACE "/+$" "" NUBESKO_PC_PREFIX_FROM_PCFILEDIR "${NUBESKO_PC_PREFIX_FROM_PCFILEDIR}")
# _nubesko_pc_flags(<out> <definition>...): definitions as pkg-config Cflags, quotes escaped.
function(_nubesko_pc_flags out)
    set(flags "")
    foreach(definition IN LISTS ARGN)
        string(REPLACE "\"" "\\\"" definition "${definition}")
        string(APPEND flags " -D${definition}")
    endforeach()
    set(${out} "${flags}" PARENT_SCOPE)
endfunction()
string(REPLACE ";" " " NUBESKO_PC_PLUGIN_CFLAGS "${NubeskoPlatform_PLUGIN_CFLAGS}")
string(REPLACE ";" " " NUBESKO_PC_ARM_CFLAGS "${NubeskoPlatform_ARM_CFLAGS}")
string(REPLACE ";" " " NUBESKO_PC_PLUGIN_LDFLAGS "-shared;${NubeskoPlatform_PLUGIN_LDFLAGS}")
string(REPLACE "${NubeskoPlatform_SDK_DATA_DIR}" "\${sdkdir}" NUBESKO_PC_PLUGIN_LDFLAGS "${NUBESKO_PC_PLUGIN_LDFLAGS}")
foreach(platform IN LISTS NUBESKO_PLATFORMS)
    _nubesko_field(NUBESKO_PLATFORM_TABLE ${platform} 1 NUBESKO_PC_GENERATION)
    _nubesko_field(NUBESKO_PLATFORM_TABLE ${platform} 2 NUBESKO_PC_RELEASE)
    nubesko_platform_definitions(${platform} definitions)
    _nubesko_pc_flags(NUBESKO_PC_PLATFORM_CFLAGS ${definitions})
    set(NUBESKO_PC_PLATFORM ${platform})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/nubesko-platform.pc.in
        ${CMAKE_BINARY_DIR}/sdk/nubesko-platform-${platform}.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/sdk/nubesko-platform-${platform}.pc
        DESTINATION ${NUBESKO_INSTALL_PKGCONFIG_DIR} COMPONENT dev)
endforeach()
foreach(build IN LISTS NUBESKO_BUILDS)
    nubesko_platform_of(${build} NUBESKO_PC_PLATFORM)
    nubesko_platform_definitions(${NUBESKO_PC_PLATFORM} definitions)
    nubesko_build_definitions(${build} build_definitions)
    _nubesko_pc_flags(NUBESKO_PC_PLATFORM_CFLAGS ${definitions})
    _nubesko_pc_flags(NUBESKO_PC_BUILD_CFLAGS ${build_definitions})
    set(NUBESKO_PC_BUILD ${build})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/nubesko-plugin.pc.in
        ${CMAKE_BINARY_DIR}/sdk/nubesko-plugin-${build}.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/sdk/nubesko-plugin-${build}.pc
        DESTINATION ${NUBESKO_INSTALL_PKGCONFIG_DIR} COMPONENT dev)
endforeach()

# The plug-in libraries as release artefacts (cmake/NubeskoReleaseFolder.cmake):
# build/<preset>/plugin-release/, made by `scripts/test --arch armel`.
set(plugin_files)
foreach(target IN LISTS NUBESKO_PLUGIN_TARGETS)
    list(APPEND plugin_files $<TARGET_FILE:${target}>)
endforeach()
_nubesko_tool(checker NubeskoPlatform::check-plugin)
if(NUBESKO_SANITIZE)
    list(APPEND checker --sanitized)
endif()
add_custom_target(nubesko-plugin-release
    COMMAND ${CMAKE_COMMAND} -DOUT=${CMAKE_BINARY_DIR}/plugin-release -DSTRIP=${CMAKE_STRIP}
            -DREADELF=${CMAKE_READELF} -DNM=${CMAKE_NM} -DSANITIZE=${NUBESKO_SANITIZE}
            "-DCHECKER=${checker}" "-DLIBRARIES=${plugin_files}"
            -P ${CMAKE_CURRENT_LIST_DIR}/NubeskoReleaseFolder.cmake
    DEPENDS ${NUBESKO_PLUGIN_TARGETS} nubesko-check-plugin nubesko-platform-symbols
    COMMENT "Putting the stripped plug-in libraries in plugin-release/"
    VERBATIM)
if(CMAKE_CROSSCOMPILING)
    include(${CMAKE_CURRENT_LIST_DIR}/NubeskoCrossEmulator.cmake)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/NubeskoPackage.cmake)
