# The plug-in libraries as they go onto the phones: one folder with each build's library
# stripped, a checksum list and a listing of what each one carries and asks for.
#
#   cmake -DOUT=<dir> -DSTRIP=<strip> -DREADELF=<readelf> -DNM=<nm> -DCHECKER=<nubesko-check-plugin command>
#         -DLIBRARIES="<lib.so>;..." -P NubeskoReleaseFolder.cmake
#
# Each stripped library passes the plug-in libraries' check (CHECKER, nubesko-check-plugin) again: what is in
# the folder is what was checked, not only what it was made from.
# OUT/libnubesko-<build>.so   stripped of symbols and debugging sections (the dynamic symbols
#                             the framework looks up stay)
# OUT/SHA256SUMS              `sha256sum -c SHA256SUMS` checks the folder
# OUT/MANIFEST                per library: its platform record, needed libraries and symbol
#                             version needs, as readelf reports them
foreach(var OUT STRIP READELF NM CHECKER LIBRARIES)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "NubeskoReleaseFolder.cmake: ${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

function(run out)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "${command} failed: ${errors}")
    endif()
    set(${out} "${output}" PARENT_SCOPE)
endfunction()

set(sums "")
set(manifest "")
foreach(library IN LISTS LIBRARIES)
    get_filename_component(name "${library}" NAME)
    set(stripped "${OUT}/${name}")
    run(ignored "${STRIP}" --strip-unneeded -o "${stripped}" "${library}")
    run(ignored ${CHECKER} --quiet "${stripped}")

    run(notes "${READELF}" -n -W "${stripped}")
    if(NOT notes MATCHES "Nubesko[ \t]+0x[0-9a-f]+[^\n]*description data: ([0-9a-f ]+)")
        message(FATAL_ERROR "${stripped}: stripping lost the platform record (no Nubesko note)")
    endif()
    # The description is the platform's name with its NUL, as hex bytes.
    string(REGEX REPLACE "[ \t]" "" hex "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "(00)+$" "" hex "${hex}")
    set(platform "")
    string(LENGTH "${hex}" length)
    set(at 0)
    while(at LESS length)
        string(SUBSTRING "${hex}" ${at} 2 byte)
        math(EXPR code "0x${byte}")
        string(ASCII ${code} char)
        string(APPEND platform "${char}")
        math(EXPR at "${at} + 2")
    endwhile()

    run(dynamic "${READELF}" -d -W "${stripped}")
    string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed_lines "${dynamic}")
    set(needed "")
    foreach(line IN LISTS needed_lines)
        string(REGEX REPLACE "^.*\\[([^]]*)\\]$" "\\1" lib "${line}")
        list(APPEND needed "${lib}")
    endforeach()

    run(versions "${READELF}" -V -W "${stripped}")
    set(version_needs "")
    string(FIND "${versions}" "Version needs section" at)
    if(at GREATER_EQUAL 0)
        string(SUBSTRING "${versions}" ${at} -1 needs_text)
        # "File: libc.so.6  Cnt: 2" opens each library's needs, "Name: GLIBC_2.4" lines follow.
        string(REGEX MATCHALL "(File: [^ \n]+|Name: [^ \n]+)" entries "${needs_text}")
        set(file "")
        foreach(entry IN LISTS entries)
            if(entry MATCHES "^File: (.*)$")
                set(file "${CMAKE_MATCH_1}")
            elseif(entry MATCHES "^Name: (.*)$")
                list(APPEND version_needs "${CMAKE_MATCH_1} (${file})")
            endif()
        endforeach()
    endif()

    file(SHA256 "${stripped}" sum)
    string(APPEND sums "${sum}  ${name}\n")
    list(JOIN needed ", " needed_text)
    list(JOIN version_needs ", " versions_text)
    string(APPEND manifest "${name}\n  platform record: ${platform}\n  needed: ${needed_text}\n  symbol versions: ${versions_text}\n\n")
endforeach()

file(WRITE "${OUT}/SHA256SUMS" "${sums}")
file(WRITE "${OUT}/MANIFEST" "${manifest}")
message(STATUS "Plug-in release folder: ${OUT}")
