# Builds and SDK generations.
#
# A *build* is one plug-in library. A *platform* is one release of the phone SDK that the
# stand-in mimics; the two gen3 builds share one platform, the two gen2 builds each have
# their own (they differ only in the list box's layout).

set(NUBESKO_PLATFORMS gen1 gen2-r1 gen2-r2 gen3)
set(NUBESKO_BUILDS gen1 gen2-r1 gen2-r2 gen3-y75 gen3-y90)

# nubesko_platform_of(<build> <out-var>): the platform a build is compiled against.
function(nubesko_platform_of build out)
    if(build MATCHES "^gen3-")
        set(${out} gen3 PARENT_SCOPE)
    elseif(build IN_LIST NUBESKO_PLATFORMS)
        set(${out} ${build} PARENT_SCOPE)
    else()
        message(FATAL_ERROR "Unknown build '${build}'")
    endif()
endfunction()

# nubesko_profile_of(<build> <out-var>): the plug-in profile of a build (gen2 is built twice).
function(nubesko_profile_of build out)
    if(build MATCHES "^gen2-")
        set(${out} gen2 PARENT_SCOPE)
    else()
        set(${out} ${build} PARENT_SCOPE)
    endif()
endfunction()

# nubesko_sdk_definitions(<platform> <out-var>): the compile definitions that select the
# generation header's branch (platform/core/zsdk.h).
function(nubesko_sdk_definitions platform out)
    if(platform STREQUAL "gen1")
        set(defs ZSDK_GENERATION=1 ZSDK_RELEASE=1)
    elseif(platform STREQUAL "gen2-r1")
        set(defs ZSDK_GENERATION=2 ZSDK_RELEASE=1)
    elseif(platform STREQUAL "gen2-r2")
        set(defs ZSDK_GENERATION=2 ZSDK_RELEASE=2)
    elseif(platform STREQUAL "gen3")
        set(defs ZSDK_GENERATION=3 ZSDK_RELEASE=1)
    else()
        message(FATAL_ERROR "Unknown platform '${platform}'")
    endif()
    set(${out} ${defs} PARENT_SCOPE)
endfunction()

# nubesko_add_gtest(<name> SOURCES ... LIBRARIES ... LABELS ... [ENVIRONMENT ...])
# One test executable, registered with CTest as one test.
function(nubesko_add_gtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBRARIES;LABELS;ENVIRONMENT;DEPENDS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
    if(T_DEPENDS)
        add_dependencies(${name} ${T_DEPENDS})
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT 300)
    if(T_ENVIRONMENT)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
    endif()
endfunction()
