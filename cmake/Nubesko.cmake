# Builds and SDK generations.
#
# A *build* is one plug-in library. A *platform* is one release of the phone SDK that the
# stand-in mimics; the two gen3 builds share one platform, the two gen2 builds each have
# their own (they differ only in the list box's layout).
#
# These two tables are the only list of them: the plug-in's targets, the emulators, the tests
# and the C++ table NubeskoBuilds.h (generated from cmake/NubeskoBuilds.h.in) all read them.
# Adding a build is one row here (and, for a new profile, its file in nubesko-plugin/profiles/).

set(NUBESKO_BUILD_TABLE
    # build    platform  profile   screen (width x height)
    "gen1      gen1      gen1      240x320"
    "gen2-r1   gen2-r1   gen2      320x240"
    "gen2-r2   gen2-r2   gen2      320x240"
    "gen3-y75  gen3      gen3-y75  240x320"
    "gen3-y90  gen3      gen3-y90  240x320")

set(NUBESKO_PLATFORM_TABLE
    # platform  ZSDK_GENERATION  ZSDK_RELEASE (the generation header's branch, platform/core/zsdk.h)
    "gen1       1                1"
    "gen2-r1    2                1"
    "gen2-r2    2                2"
    "gen3       3                1")

# The plug-in build rules, the same file the SDK installs: this tree's own plug-in and every
# table lookup go through it (cmake/NubeskoPlugin.cmake).
set(NubeskoPlatform_BUILD_TABLE ${NUBESKO_BUILD_TABLE})
set(NubeskoPlatform_PLATFORM_TABLE ${NUBESKO_PLATFORM_TABLE})
set(NubeskoPlatform_SDK_DATA_DIR ${CMAKE_BINARY_DIR}/sdk)
# The plug-ins' check after the link: the checker and the platform libraries' symbol lists
# (platform/CMakeLists.txt makes them).
set(NubeskoPlatform_PLUGIN_DEPENDS nubesko-platform-symbols nubesko-check-plugin)
# A cross build of the tree builds its tools (the moc, the check) for the target: they run
# through qemu-arm.
set(NubeskoPlatform_TOOL_RUNNER ${CMAKE_CROSSCOMPILING_EMULATOR})
# A sanitized build's plug-ins need the sanitizers' runtimes too.
set(NubeskoPlatform_CHECK_OPTIONS "")
if(NUBESKO_SANITIZE)
    set(NubeskoPlatform_CHECK_OPTIONS --sanitized)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/NubeskoPlugin.cmake)

_nubesko_keys(NUBESKO_PLATFORM_TABLE NUBESKO_PLATFORMS)
_nubesko_keys(NUBESKO_BUILD_TABLE NUBESKO_BUILDS)
foreach(build IN LISTS NUBESKO_BUILDS)
    _nubesko_field(NUBESKO_BUILD_TABLE ${build} 1 platform)
    if(NOT platform IN_LIST NUBESKO_PLATFORMS)
        message(FATAL_ERROR "Build '${build}' names the unknown platform '${platform}'")
    endif()
endforeach()

# nubesko_profile_of(<build> <out-var>): the plug-in profile of a build (gen2 is built twice).
function(nubesko_profile_of build out)
    _nubesko_build_field(nubesko_profile_of ${build} 2 value)
    set(${out} ${value} PARENT_SCOPE)
endfunction()

# What a plug-in build takes from the SDK besides the headers, in the tree as installed: the
# platform record's source per platform (which also checks, as it is compiled, that the
# headers are that platform's), and the version script that leaves only the five entry points
# exported.
configure_file(${PROJECT_SOURCE_DIR}/nubesko-plugin/plugin/PlatformRecord.cpp ${NubeskoPlatform_SDK_DATA_DIR}/PlatformRecord.cpp COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/nubesko-plugin/exports.map ${NubeskoPlatform_SDK_DATA_DIR}/exports.map COPYONLY)
foreach(row IN LISTS NUBESKO_PLATFORM_TABLE)
    _nubesko_row("${row}" fields)
    list(GET fields 0 NUBESKO_RECORD_PLATFORM)
    list(GET fields 1 NUBESKO_RECORD_GENERATION)
    list(GET fields 2 NUBESKO_RECORD_RELEASE)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/platform-record.cpp.in
        ${NubeskoPlatform_SDK_DATA_DIR}/platform-record-${NUBESKO_RECORD_PLATFORM}.cpp @ONLY)
endforeach()

# The C++ side of the tables, for the emulators, the launcher and the tests: target
# nubesko-build-table (an include path only).
block()
    set(rows "")
    set(names "")
    list(LENGTH NUBESKO_BUILDS count)
    set(index 0)
    foreach(row IN LISTS NUBESKO_BUILD_TABLE)
        _nubesko_row("${row}" fields)
        list(GET fields 0 build)
        list(GET fields 1 platform)
        list(GET fields 2 profile)
        list(GET fields 3 screen)
        if(NOT screen MATCHES "^([0-9]+)x([0-9]+)$")
            message(FATAL_ERROR "Build '${build}': screen '${screen}' is not WIDTHxHEIGHT")
        endif()
        string(APPEND rows "    { \"${build}\", \"${platform}\", \"${profile}\", ${CMAKE_MATCH_1}, ${CMAKE_MATCH_2} },\n")
        math(EXPR index "${index} + 1")
        if(index EQUAL 1)
            set(names "${build}")
        elseif(index EQUAL count)
            string(APPEND names " or ${build}")
        else()
            string(APPEND names ", ${build}")
        endif()
    endforeach()
    set(platforms "")
    foreach(platform IN LISTS NUBESKO_PLATFORMS)
        string(APPEND platforms "\"${platform}\", ")
    endforeach()
    set(NUBESKO_BUILD_ROWS "${rows}")
    set(NUBESKO_BUILD_NAMES "${names}")
    set(NUBESKO_PLATFORM_NAMES "${platforms}")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/NubeskoBuilds.h.in ${CMAKE_BINARY_DIR}/generated/NubeskoBuilds.h @ONLY)
endblock()
add_library(nubesko-build-table INTERFACE)
target_include_directories(nubesko-build-table INTERFACE ${CMAKE_BINARY_DIR}/generated)

include(GoogleTest)

# nubesko_test_timeout(<seconds> <variable>): a CTest timeout times the suite's time factor
# (tests/CMakeLists.txt; 1 where it is not set).
function(nubesko_test_timeout seconds variable)
    set(factor 1)
    if(NUBESKO_TEST_TIME_FACTOR)
        set(factor ${NUBESKO_TEST_TIME_FACTOR})
    endif()
    math(EXPR scaled "${seconds} * ${factor}")
    set(${variable} ${scaled} PARENT_SCOPE)
endfunction()

# nubesko_discover_gtests(<target> PREFIX <prefix> LABELS ... [ENVIRONMENT ...] [TIMEOUT s])
# Registers each case of a GoogleTest executable as a CTest test of its own, named
# <prefix><Suite>.<Case>, so that `ctest -R` picks one case and a failure names it. The cases
# are listed by running the executable once it is built. Lists (labels, environment) are set
# by a file that CTest reads after the list of cases: gtest_discover_tests would split them
# into separate properties on their way through its script.
# The timeout and the environment carry the suite's time factor (NUBESKO_TEST_TIME_FACTOR).
function(nubesko_discover_gtests target)
    cmake_parse_arguments(D "" "PREFIX;TIMEOUT" "LABELS;ENVIRONMENT" ${ARGN})
    if(NOT D_TIMEOUT)
        set(D_TIMEOUT 300)
    endif()
    nubesko_test_timeout(${D_TIMEOUT} D_TIMEOUT)
    list(APPEND D_ENVIRONMENT "NUBESKO_TEST_TIME_FACTOR=${NUBESKO_TEST_TIME_FACTOR}")
    string(MAKE_C_IDENTIFIER "${D_PREFIX}tests" list)
    gtest_discover_tests(${target}
        TEST_PREFIX "${D_PREFIX}"
        TEST_LIST ${list}
        # A case's name is its parameter's given name (or index), never a printout of its
        # value, which may hold addresses that change from build to build.
        NO_PRETTY_VALUES
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${D_TIMEOUT})
    set(properties "LABELS [==[${D_LABELS}]==] ENVIRONMENT [==[${D_ENVIRONMENT}]==]")
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${list}_properties.cmake")
    file(WRITE "${file}" "if(${list})\n  set_tests_properties(\${${list}} PROPERTIES ${properties})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# nubesko_add_gtest(<name> SOURCES ... LIBRARIES ... LABELS ... [ENVIRONMENT ...] [DEPENDS ...])
# One test executable, its cases registered as <name>.<Suite>.<Case> (nubesko_discover_gtests).
function(nubesko_add_gtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBRARIES;LABELS;ENVIRONMENT;DEPENDS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBRARIES} nubesko-test-main)
    if(T_DEPENDS)
        add_dependencies(${name} ${T_DEPENDS})
    endif()
    nubesko_discover_gtests(${name} PREFIX "${name}." LABELS ${T_LABELS} ENVIRONMENT ${T_ENVIRONMENT})
endfunction()
