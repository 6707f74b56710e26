# The rules for building an idle-screen plug-in, one file for this tree's own plug-in and for
# the installed SDK (lib/cmake/NubeskoPlatform/NubeskoPlugin.cmake, which the package's config
# file includes). The pkg-config files are made from the same variables (cmake/NubeskoInstall.cmake).
#
# The includer sets first:
#   NubeskoPlatform_BUILD_TABLE     rows "build platform profile WIDTHxHEIGHT"
#   NubeskoPlatform_PLATFORM_TABLE  rows "platform ZSDK_GENERATION ZSDK_RELEASE"
#   NubeskoPlatform_SDK_DATA_DIR    holds platform-record-<platform>.cpp, exports.map and
#                                   platform-symbols-<platform>.txt
# and may set:
#   NubeskoPlatform_TOOL_RUNNER     what runs the tools (a cross build's emulator)
#   NubeskoPlatform_PLUGIN_DEPENDS  targets each plug-in target waits for
#   NubeskoPlatform_CHECK_OPTIONS   more options of the check after the link (--sanitized)
# and defines (this tree: as aliases of its own targets) before anything is generated:
#   NubeskoPlatform::moc, NubeskoPlatform::check-plugin   host tools
#   NubeskoPlatform::headers-<platform>                   what a plug-in compiles against
#
# It gives:
#   nubesko_platform_of(<build> <out-var>)
#   nubesko_platform_wrap_moc(<out-var> <header>...)
#   nubesko_add_plugin(<target> BUILD <build> SOURCES <file>... [MOC_HEADERS <header>...])
#   nubesko_add_plugin_test(NAME <test> BUILD <build> SCRIPT <file> [PLUGIN <target>] [LIBRARY <file>]
#                           [REFERENCES <dir>] [EMULATOR <program>])

# Run as a script (cmake -P), the same file does the two steps that run at build and test time:
#   -DNUBESKO_CHECK=<lib.so> -DCHECKER=<program;args...> ...   the check after the link
#   -DNUBESKO_TEST=<name> -DEMULATOR=<program;args...> ...      one nubesko_add_plugin_test run
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED NUBESKO_CHECK)
    execute_process(COMMAND ${CHECKER} "${NUBESKO_CHECK}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        # Gone, so that the next build makes it again instead of taking it for done.
        file(REMOVE "${NUBESKO_CHECK}")
        message(FATAL_ERROR "${NUBESKO_CHECK} is not a library the phones would load (removed)")
    endif()
    return()
endif()
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED NUBESKO_TEST)
    list(GET EMULATOR 0 program)
    if(NOT EXISTS "${program}")
        message(FATAL_ERROR "${NUBESKO_TEST}: no emulator at '${program}' (the SDK's emulator component, package "
                            "nubesko-emulator)")
    endif()
    # A folder of this run's own (mktemp makes it atomically), so that two runs of one build
    # tree at once never meet: it holds the script's neighbours, its references among them, so
    # that what the script names relative to itself is found, and what it writes (screenshots,
    # a mismatch's .actual.png and .diff.png) stays in the build tree. Removed when the run
    # passes, kept to look at when it fails.
    get_filename_component(parent "${WORK}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    execute_process(COMMAND mktemp -d "${WORK}-XXXXXXXX" OUTPUT_VARIABLE WORK OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    # The references' folder is often the source folder with the build tree inside it (cmake -B
    # build, as the example's README does): the entry holding this run's folder, and other runs'
    # folders beside it, are not copied, or each run would copy itself into itself.
    file(GLOB entries LIST_DIRECTORIES true "${REFERENCES}/*" "${REFERENCES}/.*")
    foreach(entry IN LISTS entries)
        get_filename_component(name "${entry}" NAME)
        file(RELATIVE_PATH from_entry "${entry}" "${WORK}")
        if(name STREQUAL "." OR name STREQUAL ".." OR NOT from_entry MATCHES "^\\.\\.(/|$)"
                OR (IS_DIRECTORY "${entry}" AND name MATCHES "\\.run-[A-Za-z0-9]+$"))
            continue()
        endif()
        file(COPY "${entry}" DESTINATION "${WORK}")
    endforeach()
    execute_process(COMMAND ${EMULATOR} --build "${BUILD}" --library "${LIBRARY}" --private-tmp
            --home "${WORK}/home" --script "${SCRIPT}"
        WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        if("$ENV{NUBESKO_UPDATE_REFERENCES}" STREQUAL "1")
            file(GLOB_RECURSE actual RELATIVE "${WORK}" "${WORK}/*.actual.png")
            foreach(file IN LISTS actual)
                string(REGEX REPLACE "\\.actual\\.png$" ".png" reference "${file}")
                file(COPY_FILE "${WORK}/${file}" "${REFERENCES}/${reference}")
                message(STATUS "reference written: ${REFERENCES}/${reference}")
            endforeach()
        endif()
        message(FATAL_ERROR "${NUBESKO_TEST}: the emulator ended with status ${status} (its files: ${WORK})")
    endif()
    file(REMOVE_RECURSE "${WORK}")
    return()
endif()

include_guard(GLOBAL)
set(_NUBESKO_PLUGIN_RULES "${CMAKE_CURRENT_LIST_FILE}")

# What every plug-in library is compiled and linked with, whichever way it is built. Hidden
# visibility: only the entry points (which say so) leave the library. No sized operator delete:
# it is a C++14 addition to the runtime (CXXABI_1.3.9) that the phones' runtime lacks, and the
# compiler would call it from every deleting destructor.
set(NubeskoPlatform_PLUGIN_CFLAGS -fPIC -fvisibility=hidden -fvisibility-inlines-hidden -fno-sized-deallocation)
set(NubeskoPlatform_PLUGIN_LDFLAGS "-Wl,--version-script=${NubeskoPlatform_SDK_DATA_DIR}/exports.map" -Wl,--as-needed)
# The phones' CPU: ARMv5TE code (it runs on their ARMv6 cores too), soft-float EABI, whatever the
# cross compiler's own defaults are.
set(NubeskoPlatform_ARM_CFLAGS -march=armv5te -mfloat-abi=soft)

# _nubesko_row(<table-row> <out-list>): a row's blank-separated fields as a list.
macro(_nubesko_row row out)
    string(STRIP "${row}" _nubesko_stripped)
    string(REGEX REPLACE "[ \t]+" ";" ${out} "${_nubesko_stripped}")
endmacro()

# _nubesko_keys(<table> <out-var>): the first field of every row.
function(_nubesko_keys table out)
    set(keys "")
    foreach(row IN LISTS ${table})
        _nubesko_row("${row}" fields)
        list(GET fields 0 key)
        list(APPEND keys ${key})
    endforeach()
    set(${out} "${keys}" PARENT_SCOPE)
endfunction()

# _nubesko_field(<table> <key> <index> <out-var>): field <index> of the row whose first field is
# <key>; <out-var> is empty when no row has it.
function(_nubesko_field table key index out)
    foreach(row IN LISTS ${table})
        _nubesko_row("${row}" fields)
        list(GET fields 0 first)
        if(first STREQUAL key)
            list(GET fields ${index} value)
            set(${out} ${value} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

# _nubesko_builds_of(<platform> <out-var>): the builds compiled against a platform.
function(_nubesko_builds_of platform out)
    set(builds "")
    foreach(row IN LISTS NubeskoPlatform_BUILD_TABLE)
        _nubesko_row("${row}" fields)
        list(GET fields 1 of)
        if(of STREQUAL platform)
            list(GET fields 0 build)
            list(APPEND builds ${build})
        endif()
    endforeach()
    string(REPLACE ";" ", " builds "${builds}")
    set(${out} "${builds}" PARENT_SCOPE)
endfunction()

# _nubesko_build_field(<caller> <build> <index> <out-var>): a field of a build's row, or a fatal
# error naming the caller, the known builds, and the builds of a platform given for a build.
function(_nubesko_build_field caller build index out)
    _nubesko_field(NubeskoPlatform_BUILD_TABLE "${build}" ${index} value)
    if(value STREQUAL "")
        _nubesko_keys(NubeskoPlatform_BUILD_TABLE known)
        string(REPLACE ";" ", " known "${known}")
        set(hint "")
        _nubesko_field(NubeskoPlatform_PLATFORM_TABLE "${build}" 0 platform)
        if(platform)
            _nubesko_builds_of(${platform} builds)
            set(hint "; '${build}' is a platform, whose builds are ${builds}")
        endif()
        message(FATAL_ERROR "${caller}: unknown build '${build}' (known: ${known})${hint}")
    endif()
    set(${out} ${value} PARENT_SCOPE)
endfunction()

# nubesko_platform_of(<build> <out-var>): the platform a build is compiled against.
function(nubesko_platform_of build out)
    _nubesko_build_field(nubesko_platform_of "${build}" 1 value)
    set(${out} ${value} PARENT_SCOPE)
endfunction()

# nubesko_platform_definitions(<platform> <out-var>): the definitions of everything compiled
# against a platform's headers: the generation header's branch (zsdk.h) and the platform's
# name, NUBESKO_PLATFORM, which a plug-in's platform record carries.
function(nubesko_platform_definitions platform out)
    _nubesko_field(NubeskoPlatform_PLATFORM_TABLE "${platform}" 1 generation)
    _nubesko_field(NubeskoPlatform_PLATFORM_TABLE "${platform}" 2 release)
    if(generation STREQUAL "")
        _nubesko_keys(NubeskoPlatform_PLATFORM_TABLE known)
        string(REPLACE ";" ", " known "${known}")
        message(FATAL_ERROR "unknown platform '${platform}' (known: ${known})")
    endif()
    set(${out} ZSDK_GENERATION=${generation} ZSDK_RELEASE=${release} NUBESKO_PLATFORM="${platform}" PARENT_SCOPE)
endfunction()

# nubesko_build_definitions(<build> <out-var>): what a plug-in of a build is compiled with
# besides its platform's: NUBESKO_BUILD ("gen1"), NUBESKO_SCREEN_WIDTH and NUBESKO_SCREEN_HEIGHT.
function(nubesko_build_definitions build out)
    _nubesko_build_field(nubesko_build_definitions "${build}" 3 screen)
    if(NOT screen MATCHES "^([0-9]+)x([0-9]+)$")
        message(FATAL_ERROR "build '${build}': screen '${screen}' is not WIDTHxHEIGHT")
    endif()
    set(${out} NUBESKO_BUILD="${build}" NUBESKO_SCREEN_WIDTH=${CMAKE_MATCH_1} NUBESKO_SCREEN_HEIGHT=${CMAKE_MATCH_2}
        PARENT_SCOPE)
endfunction()

# _nubesko_check_arguments(<caller> <prefix> <required>...): a keyword the function does not
# know, a keyword without its value and a required one left out are mistakes at configure time,
# not a library that builds from fewer sources than meant.
function(_nubesko_check_arguments caller prefix)
    if(${prefix}_UNPARSED_ARGUMENTS)
        string(REPLACE ";" " " unknown "${${prefix}_UNPARSED_ARGUMENTS}")
        message(FATAL_ERROR "${caller}: unknown arguments: ${unknown}")
    endif()
    if(${prefix}_KEYWORDS_MISSING_VALUES)
        string(REPLACE ";" ", " missing "${${prefix}_KEYWORDS_MISSING_VALUES}")
        message(FATAL_ERROR "${caller}: no value after ${missing}")
    endif()
    foreach(keyword IN LISTS ARGN)
        if(NOT DEFINED ${prefix}_${keyword})
            message(FATAL_ERROR "${caller}: ${keyword} is missing")
        endif()
    endforeach()
endfunction()

# _nubesko_moc(<out-var> <dir> <header>...): the moc's sources for the headers, made in <dir>.
function(_nubesko_moc out dir)
    set(generated "")
    foreach(header IN LISTS ARGN)
        get_filename_component(abs "${header}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        get_filename_component(name "${abs}" NAME_WE)
        set(source "${dir}/moc_${name}.cpp")
        if(source IN_LIST generated)
            message(FATAL_ERROR "nubesko_platform_wrap_moc: two headers named '${name}' would both generate ${source}")
        endif()
        add_custom_command(
            OUTPUT "${source}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
            COMMAND NubeskoPlatform::moc -o "${source}" "${abs}"
            DEPENDS NubeskoPlatform::moc "${abs}"
            COMMENT "Generating meta-object code for ${header}"
            VERBATIM)
        list(APPEND generated "${source}")
    endforeach()
    set(${out} "${generated}" PARENT_SCOPE)
endfunction()

# nubesko_platform_wrap_moc(<out-var> <header>...): runs the meta-object compiler on each header
# (relative to the current source directory, or absolute) and sets <out-var> to the generated
# sources, ${CMAKE_CURRENT_BINARY_DIR}/moc/moc_<name>.cpp, for the caller to add to a target that
# compiles against a platform's headers. Regenerated when the header or the tool changes. The
# generated file includes its header by absolute path, and <qmetaobject.h>.
function(nubesko_platform_wrap_moc out)
    _nubesko_moc(generated "${CMAKE_CURRENT_BINARY_DIR}/moc" ${ARGN})
    set(${out} "${generated}" PARENT_SCOPE)
endfunction()

# nubesko_add_plugin(<target> BUILD <build> SOURCES <file>... [MOC_HEADERS <header>...])
#
# A plug-in library for one build, as the phones' framework loads one: compiled against the
# build's platform headers (its component must have been found) as C++17, linked against no
# platform library, only the five entry points exported, the platform record compiled in, no
# sized operator delete, ARMv5TE soft-float code for the phones' CPU. The target gets
# NUBESKO_BUILD, NUBESKO_SCREEN_WIDTH and NUBESKO_SCREEN_HEIGHT as definitions.
#
# Once linked the library is checked as nubesko-check-plugin checks it, with the platform's
# own symbol list: a symbol that neither the platform nor the runtime defines (a source left
# out of SOURCES, a function declared and never written) fails the build here, where the phones
# would only refuse to load it. A library that fails the check is removed, so that the next
# build does not take it for done.
function(nubesko_add_plugin target)
    cmake_parse_arguments(PARSE_ARGV 1 P "" "BUILD" "SOURCES;MOC_HEADERS")
    _nubesko_check_arguments("nubesko_add_plugin(${target})" P BUILD SOURCES)
    _nubesko_build_field("nubesko_add_plugin(${target})" "${P_BUILD}" 1 platform)
    if(NOT TARGET NubeskoPlatform::headers-${platform})
        message(FATAL_ERROR "nubesko_add_plugin(${target}): build ${P_BUILD} needs the component ${platform} "
                            "(find_package(NubeskoPlatform REQUIRED COMPONENTS ${platform}))")
    endif()
    # Each plug-in target its own: a project builds the same sources for several builds.
    _nubesko_moc(moc_sources "${CMAKE_CURRENT_BINARY_DIR}/${target}.moc" ${P_MOC_HEADERS})
    add_library(${target} MODULE ${P_SOURCES} ${moc_sources}
        "${NubeskoPlatform_SDK_DATA_DIR}/platform-record-${platform}.cpp")
    target_link_libraries(${target} PRIVATE NubeskoPlatform::headers-${platform})
    # This tree's package build hardens what it ships (the top CMakeLists.txt); a plug-in built
    # anywhere in it, its own tests' too, keeps to the phones' C library, which lacks
    # __stack_chk_fail and the __*_chk calls. Elsewhere these variables are empty.
    foreach(kind IN ITEMS COMPILE LINK)
        if(NUBESKO_DISTRIBUTION_${kind}_FLAGS)
            get_target_property(options ${target} ${kind}_OPTIONS)
            if(options)
                list(REMOVE_ITEM options ${NUBESKO_DISTRIBUTION_${kind}_FLAGS})
                set_property(TARGET ${target} PROPERTY ${kind}_OPTIONS "${options}")
            endif()
        endif()
    endforeach()
    nubesko_build_definitions(${P_BUILD} definitions)
    target_compile_definitions(${target} PRIVATE ${definitions})
    target_compile_options(${target} PRIVATE ${NubeskoPlatform_PLUGIN_CFLAGS})
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
        target_compile_options(${target} PRIVATE ${NubeskoPlatform_ARM_CFLAGS})
        target_link_options(${target} PRIVATE ${NubeskoPlatform_ARM_CFLAGS})
    endif()
    target_link_options(${target} PRIVATE ${NubeskoPlatform_PLUGIN_LDFLAGS})
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS "${NubeskoPlatform_SDK_DATA_DIR}/exports.map")
    if(NubeskoPlatform_PLUGIN_DEPENDS)
        add_dependencies(${target} ${NubeskoPlatform_PLUGIN_DEPENDS})
    endif()
    _nubesko_tool(checker NubeskoPlatform::check-plugin)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DNUBESKO_CHECK=$<TARGET_FILE:${target}>
            "-DCHECKER=${checker};--build;${P_BUILD};--symbols;${NubeskoPlatform_SDK_DATA_DIR}/platform-symbols-${platform}.txt;--quiet;${NubeskoPlatform_CHECK_OPTIONS}"
            -P "${_NUBESKO_PLUGIN_RULES}"
        COMMENT "Checking ${target} as the phones would load it"
        VERBATIM)
endfunction()

# _nubesko_tool(<out-var> <target>): the command line that runs a host tool: through
# NubeskoPlatform_TOOL_RUNNER, which this tree sets to the cross build's emulator (qemu-arm),
# since a cross build of the tree builds its tools for the target; the installed SDK's tools
# are the host's.
function(_nubesko_tool out target)
    set(${out} ${NubeskoPlatform_TOOL_RUNNER} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
endfunction()

# nubesko_add_plugin_test(NAME <test> BUILD <build> SCRIPT <file> (PLUGIN <target> | LIBRARY <file>)
#                         [REFERENCES <dir>] [EMULATOR <program>...])
#
# A CTest test that runs an emulator script against a plug-in library, the way this project
# tests its own: `nubesko-emu --build <build> --library <the library> --private-tmp --script
# <file>`, passing when the script ends without an error, so that its expect-screenshot lines
# compare the screen with references exactly. The script runs in a fresh folder of the build
# tree holding a copy of REFERENCES (default: the script's own folder), so that its relative
# names mean what they mean beside it; a mismatch leaves REF.actual.png and REF.diff.png there,
# and with NUBESKO_UPDATE_REFERENCES=1 in the environment the actual screen becomes the
# reference. EMULATOR defaults to the SDK's nubesko-emu; a cross build names the runner of its
# CPU's emulator (nubesko-emu-armel).
function(nubesko_add_plugin_test)
    cmake_parse_arguments(PARSE_ARGV 0 T "" "NAME;BUILD;SCRIPT;PLUGIN;LIBRARY;REFERENCES" "EMULATOR")
    _nubesko_check_arguments("nubesko_add_plugin_test(${T_NAME})" T NAME BUILD SCRIPT)
    _nubesko_build_field("nubesko_add_plugin_test(${T_NAME})" "${T_BUILD}" 1 platform)
    if(DEFINED T_PLUGIN AND DEFINED T_LIBRARY OR NOT DEFINED T_PLUGIN AND NOT DEFINED T_LIBRARY)
        message(FATAL_ERROR "nubesko_add_plugin_test(${T_NAME}): give PLUGIN <target> or LIBRARY <file>, one of them")
    endif()
    set(library "${T_LIBRARY}")
    if(DEFINED T_PLUGIN)
        set(library "$<TARGET_FILE:${T_PLUGIN}>")
    endif()
    get_filename_component(script "${T_SCRIPT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT EXISTS "${script}")
        message(FATAL_ERROR "nubesko_add_plugin_test(${T_NAME}): no script ${script}")
    endif()
    get_filename_component(references "${script}" DIRECTORY)
    if(DEFINED T_REFERENCES)
        get_filename_component(references "${T_REFERENCES}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    # Without an emulator (the SDK's dev component alone) the project still configures and
    # builds; the test says what is missing when it runs.
    set(emulator ${T_EMULATOR})
    if(NOT emulator)
        set(emulator "${NubeskoPlatform_EMULATOR}")
    endif()
    add_test(NAME ${T_NAME}
        COMMAND ${CMAKE_COMMAND} -DNUBESKO_TEST=${T_NAME} "-DEMULATOR=${emulator}" -DBUILD=${T_BUILD}
            -DLIBRARY=${library} -DSCRIPT=${script} -DREFERENCES=${references}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.run -P "${_NUBESKO_PLUGIN_RULES}")
    set_tests_properties(${T_NAME} PROPERTIES LABELS "nubesko-plugin;${T_BUILD}" TIMEOUT 300)
endfunction()
