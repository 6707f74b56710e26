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
# works wherever it is put; the build tree's own RPATH stays as it is.
set(emulator_rpath "$ORIGIN/${NUBESKO_LAYOUT_LIBRARIES_FROM_EMULATORS}")

install(TARGETS nubesko-emu qcop nubesko-test-download
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT emulator)

foreach(platform IN LISTS NUBESKO_PLATFORMS)
    set_target_properties(nubesko-emu-${platform} PROPERTIES INSTALL_RPATH "${emulator_rpath}")
    install(TARGETS nubesko-emu-${platform}
        RUNTIME DESTINATION ${NUBESKO_INSTALL_EMULATOR_DIR} COMPONENT emulator)

    # The SDK's targets: NubeskoPlatform::headers-<platform> (what a plug-in compiles against)
    # and NubeskoPlatform::<platform> (the library, for a program that hosts plug-ins).
    set_target_properties(nubesko-platform-headers-${platform} PROPERTIES EXPORT_NAME headers-${platform})
    set_target_properties(nubesko-platform-${platform} PROPERTIES EXPORT_NAME ${platform})
    install(TARGETS nubesko-platform-${platform} nubesko-platform-headers-${platform}
        EXPORT NubeskoPlatform-${platform}
        LIBRARY DESTINATION ${NUBESKO_INSTALL_PLATFORM_LIBRARY_DIR} COMPONENT emulator)
    install(EXPORT NubeskoPlatform-${platform}
        NAMESPACE NubeskoPlatform::
        FILE NubeskoPlatform-${platform}-targets.cmake
        DESTINATION ${NUBESKO_INSTALL_CMAKE_DIR} COMPONENT dev)
endforeach()

install(TARGETS ${NUBESKO_PLUGIN_TARGETS}
    LIBRARY DESTINATION ${NUBESKO_INSTALL_PLUGIN_DIR} COMPONENT emulator)

# The meta-object compiler runs at build time only; a cross build's would not run here.
set_target_properties(nubesko-moc PROPERTIES EXPORT_NAME moc)
install(TARGETS nubesko-moc EXPORT NubeskoPlatformTools
    RUNTIME DESTINATION ${NUBESKO_INSTALL_EMULATOR_DIR} COMPONENT dev)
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
    foreach(program IN ITEMS nubesko-emu qcop nubesko-test-download)
        set(page ${CMAKE_BINARY_DIR}/man/man1/${program}.1)
        add_custom_command(OUTPUT ${page}.gz
            COMMAND gzip -9nkf ${page}
            DEPENDS ${page} nubesko-man-pages
            COMMENT "Compressing the man page of ${program}")
        list(APPEND compressed_pages ${page}.gz)
    endforeach()
    add_custom_target(nubesko-man-pages-compressed ALL DEPENDS ${compressed_pages})
    install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT emulator)
endif()

# What a plug-in build takes besides the headers: the platform record's source (one per
# platform, naming it) and the version script that leaves only the five entry points exported.
install(FILES
        ${PROJECT_SOURCE_DIR}/nubesko-plugin/plugin/PlatformRecord.cpp
        ${PROJECT_SOURCE_DIR}/nubesko-plugin/exports.map
    DESTINATION ${NUBESKO_INSTALL_SDK_DATA_DIR} COMPONENT dev)
foreach(platform IN LISTS NUBESKO_PLATFORMS)
    set(NUBESKO_RECORD_PLATFORM ${platform})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/platform-record.cpp.in
        ${CMAKE_BINARY_DIR}/sdk/platform-record-${platform}.cpp @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/sdk/platform-record-${platform}.cpp
        DESTINATION ${NUBESKO_INSTALL_SDK_DATA_DIR} COMPONENT dev)
endforeach()

# The CMake package: find_package(NubeskoPlatform REQUIRED COMPONENTS gen1 ...).
include(CMakePackageConfigHelpers)
set(NUBESKO_PACKAGE_BUILD_TABLE "")
foreach(row IN LISTS NUBESKO_BUILD_TABLE)
    string(STRIP "${row}" row)
    string(APPEND NUBESKO_PACKAGE_BUILD_TABLE "    \"${row}\"\n")
endforeach()
set(NUBESKO_PACKAGE_PLATFORMS "${NUBESKO_PLATFORMS}")
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/NubeskoPlatformConfig.cmake.in
    ${CMAKE_BINARY_DIR}/sdk/NubeskoPlatformConfig.cmake
    INSTALL_DESTINATION ${NUBESKO_INSTALL_CMAKE_DIR}
    PATH_VARS NUBESKO_INSTALL_SDK_DATA_DIR
    NO_CHECK_REQUIRED_COMPONENTS_MACRO)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/sdk/NubeskoPlatformConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES
        ${CMAKE_BINARY_DIR}/sdk/NubeskoPlatformConfig.cmake
        ${CMAKE_BINARY_DIR}/sdk/NubeskoPlatformConfigVersion.cmake
    DESTINATION ${NUBESKO_INSTALL_CMAKE_DIR} COMPONENT dev)

# pkg-config files, one per platform. Their prefix is found from the file's own place
# (${pcfiledir}), so that a tree installed with `cmake --install --prefix P` is described
# right whatever prefix the build was configured with.
_nubesko_relative(NUBESKO_PC_PREFIX_FROM_PCFILEDIR ${NUBESKO_INSTALL_PKGCONFIG_DIR} /prefix)
foreach(platform IN LISTS NUBESKO_PLATFORMS)
    _nubesko_field(NUBESKO_PLATFORM_TABLE ${platform} 1 NUBESKO_PC_GENERATION)
    _nubesko_field(NUBESKO_PLATFORM_TABLE ${platform} 2 NUBESKO_PC_RELEASE)
    set(NUBESKO_PC_PLATFORM ${platform})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/nubesko-platform.pc.in
        ${CMAKE_BINARY_DIR}/sdk/nubesko-platform-${platform}.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/sdk/nubesko-platform-${platform}.pc
        DESTINATION ${NUBESKO_INSTALL_PKGCONFIG_DIR} COMPONENT dev)
endforeach()

# The plug-in libraries as release artefacts (cmake/NubeskoReleaseFolder.cmake):
# build/<preset>/plugin-release/, made by `scripts/test --arch armel`.
set(plugin_files)
foreach(target IN LISTS NUBESKO_PLUGIN_TARGETS)
    list(APPEND plugin_files $<TARGET_FILE:${target}>)
endforeach()
add_custom_target(nubesko-plugin-release
    COMMAND ${CMAKE_COMMAND} -DOUT=${CMAKE_BINARY_DIR}/plugin-release -DSTRIP=${CMAKE_STRIP}
            -DREADELF=${CMAKE_READELF} -DNM=${CMAKE_NM} -DSANITIZE=${NUBESKO_SANITIZE}
            -DCHECK=${PROJECT_SOURCE_DIR}/tests/nubesko-plugin/check_library.cmake "-DLIBRARIES=${plugin_files}"
            -P ${CMAKE_CURRENT_LIST_DIR}/NubeskoReleaseFolder.cmake
    DEPENDS ${NUBESKO_PLUGIN_TARGETS}
    COMMENT "Putting the stripped plug-in libraries in plugin-release/"
    VERBATIM)
include(${CMAKE_CURRENT_LIST_DIR}/NubeskoPackage.cmake)
