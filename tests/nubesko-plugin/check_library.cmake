# Checks a built plug-in library's dynamic section and exports:
#
#   cmake -DLIBRARY=<lib.so> -DREADELF=<readelf> -DNM=<nm> -DSANITIZE=<ON|OFF> -P check_library.cmake
#
# The library may name only the C/C++ runtime and math libraries as needed (plus the sanitizer
# runtimes in a sanitized build): every platform symbol must come from the loading process.
# It must define exactly the five entry points under their plain names.

foreach(var LIBRARY READELF NM)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_library.cmake: ${var} is not set")
    endif()
endforeach()
if(NOT EXISTS "${LIBRARY}")
    message(FATAL_ERROR "plug-in library not found: ${LIBRARY}")
endif()

execute_process(COMMAND "${READELF}" -d -W "${LIBRARY}"
                OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} -d failed on ${LIBRARY}")
endif()

set(allowed "^(libc|libm|libstdc\\+\\+|libgcc_s)\\.so\\.[0-9]+$")
if(SANITIZE)
    set(allowed "^(libc|libm|libstdc\\+\\+|libgcc_s|libasan|libubsan)\\.so\\.[0-9]+$")
endif()

string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed_lines "${dynamic}")
set(needed "")
foreach(line IN LISTS needed_lines)
    string(REGEX REPLACE "^.*\\[([^]]*)\\]$" "\\1" name "${line}")
    list(APPEND needed "${name}")
    if(NOT name MATCHES "${allowed}")
        message(SEND_ERROR "${LIBRARY} needs ${name}: only the C/C++ runtime and libm are allowed")
    endif()
endforeach()
if(NOT needed)
    message(SEND_ERROR "${LIBRARY}: no NEEDED entries found in readelf's output")
endif()

execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} -D --defined-only failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" symbol_lines "${symbols}")
set(defined "")
foreach(line IN LISTS symbol_lines)
    # "<address> <type> <name>[@version]"; an 'A' entry is a version node, not code or data.
    if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^@ ]+)")
        if(NOT CMAKE_MATCH_1 STREQUAL "A")
            list(APPEND defined "${CMAKE_MATCH_2}")
        endif()
    endif()
endforeach()
list(SORT defined)
set(expected createInstance destroyInstance getSettingInfo isActivated isUserRemovable)
if(NOT defined STREQUAL expected)
    string(REPLACE ";" " " shown "${defined}")
    message(SEND_ERROR "${LIBRARY} defines [${shown}]; expected exactly the five entry points")
endif()

string(REPLACE ";" " " shown "${needed}")
message(STATUS "${LIBRARY}: needs ${shown}; exports the five entry points")
