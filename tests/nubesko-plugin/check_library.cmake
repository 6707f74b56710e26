# Checks a built plug-in library's dynamic section, exports and symbol version needs:
#
#   cmake -DLIBRARY=<lib.so> -DREADELF=<readelf> -DNM=<nm> -DSANITIZE=<ON|OFF> -P check_library.cmake
#
# The library may name only the C/C++ runtime and math libraries as needed (plus the sanitizer
# runtimes in a sanitized build): every platform symbol must come from the loading process.
# It must define exactly the five entry points under their plain names.
#
# The phones' runtime is old, so the library may ask the C library only for its oldest symbol
# versions (the first glibc of the CPU's ABI: 2.2.5 on x86-64, 2.4 on ARM EABI) and the C++
# runtime only for its basics (GLIBCXX_3.4, CXXABI_1.3: new and delete, RTTI, the personality
# routine). A newer need is a symbol the phone cannot resolve, and the framework's dlopen
# fails. Host binutils read the ELF files of every target, so a cross build is checked too.

foreach(var LIBRARY READELF NM)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check_library.cmake: ${var} is not set")
    endif()
endforeach()
if(NOT EXISTS "${LIBRARY}")
    message(FATAL_ERROR "plug-in library not found: ${LIBRARY}")
endif()

# Runs TOOL OPTIONS... on the library into OUT; a tool that fails ends the check.
function(read_library out tool)
    execute_process(COMMAND "${tool}" ${ARGN} "${LIBRARY}" OUTPUT_VARIABLE output RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        string(REPLACE ";" " " options "${ARGN}")
        message(FATAL_ERROR "${tool} ${options} failed on ${LIBRARY}")
    endif()
    set(${out} "${output}" PARENT_SCOPE)
endfunction()

read_library(dynamic "${READELF}" -d -W)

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

read_library(symbols "${NM}" -D --defined-only)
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

# The C library's base version comes from the file's own machine, so that one check serves the
# native and the cross builds.
read_library(header "${READELF}" -h -W)
if(NOT header MATCHES "Machine: +([^\n]*[^ \n])")
    message(FATAL_ERROR "${LIBRARY}: readelf -h names no machine")
endif()
set(machine "${CMAKE_MATCH_1}")
if(machine MATCHES "X86-64")
    set(glibc_base 2.2.5)
elseif(machine STREQUAL "ARM")
    set(glibc_base 2.4)
elseif(machine MATCHES "AArch64")
    set(glibc_base 2.17)
elseif(machine MATCHES "80386")
    set(glibc_base 2.0)
else()
    message(FATAL_ERROR "${LIBRARY}: no base C library version known for machine '${machine}'")
endif()

read_library(versions "${READELF}" -V -W)
# Only the needs section: the library's own version definitions (its version script) and the
# per-symbol table that follows use the same names for other things.
string(FIND "${versions}" "Version needs section" at)
set(version_needs "")
if(at GREATER_EQUAL 0)
    string(SUBSTRING "${versions}" ${at} -1 needs_text)
    string(REGEX MATCHALL "Name: [^ \n]+" need_names "${needs_text}")
    foreach(entry IN LISTS need_names)
        string(REGEX REPLACE "^Name: " "" name "${entry}")
        list(APPEND version_needs "${name}")
        if(name MATCHES "^GLIBC_([0-9.]+)$")
            if(CMAKE_MATCH_1 VERSION_GREATER glibc_base)
                message(SEND_ERROR "${LIBRARY} needs ${name}: the C library's oldest version on ${machine} is GLIBC_${glibc_base}")
            endif()
        elseif(name MATCHES "^GLIBCXX_([0-9.]+)$")
            if(CMAKE_MATCH_1 VERSION_GREATER 3.4)
                message(SEND_ERROR "${LIBRARY} needs ${name}: only GLIBCXX_3.4 of the C++ runtime is allowed")
            endif()
        elseif(name MATCHES "^CXXABI_([0-9.]+)$")
            if(CMAKE_MATCH_1 VERSION_GREATER 1.3)
                message(SEND_ERROR "${LIBRARY} needs ${name}: only CXXABI_1.3 of the C++ runtime is allowed")
            endif()
        elseif(name MATCHES "^(GLIBC|GLIBCXX|CXXABI)_")
            message(SEND_ERROR "${LIBRARY} needs ${name}, a version of the runtime that this check does not know")
        endif()
    endforeach()
endif()
if(NOT version_needs)
    message(SEND_ERROR "${LIBRARY}: no version needs found in readelf's output")
endif()

string(REPLACE ";" " " shown "${needed}")
string(REPLACE ";" " " shown_versions "${version_needs}")
message(STATUS "${LIBRARY}: needs ${shown}; versions ${shown_versions}; exports the five entry points")
