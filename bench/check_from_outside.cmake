# The benchmark program used from outside: run from a copy of the program and the plug-in in a
# fresh directory under /tmp (which its private /tmp would hide, were the plug-in not found
# beside the program), with --benchmark_out naming a file in that directory, CSV to the file
# and JSON on standard output. Every benchmark with a counter of its own runs, so that the CSV
# header must name them all.
#
#   cmake -DBENCH=path/to/nubesko-bench -DPLUGIN=path/to/libnubesko-gen1.so [-DSANITIZE=ON] -P check_from_outside.cmake

foreach(variable BENCH PLUGIN)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "check_from_outside: -D${variable}= is missing")
    endif()
endforeach()

# mktemp makes the directory fresh and private (mode 0700) in the shared /tmp.
execute_process(COMMAND mktemp -d /tmp/nubesko-bench-check.XXXXXX OUTPUT_VARIABLE dir
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
if(NOT made EQUAL 0)
    message(FATAL_ERROR "check_from_outside: cannot make a directory under /tmp")
endif()
file(MAKE_DIRECTORY ${dir}/bin ${dir}/plugins)
file(COPY ${BENCH} DESTINATION ${dir}/bin)
file(COPY ${PLUGIN} DESTINATION ${dir}/plugins)
get_filename_component(program ${BENCH} NAME)

execute_process(COMMAND ${dir}/bin/${program} "--benchmark_filter=BM_ViewPaint/w:20|BM_ViewActivationHeap|BM_FloorCopy/w:200"
                        --benchmark_min_time=0.0001 --benchmark_format=json
                        --benchmark_out=${dir}/out.csv --benchmark_out_format=csv
                WORKING_DIRECTORY ${dir}
                RESULT_VARIABLE result OUTPUT_VARIABLE json ERROR_VARIABLE errors)
set(failure "")
if(NOT result EQUAL 0)
    set(failure "exit status ${result}: ${errors}")
elseif(NOT EXISTS ${dir}/out.csv)
    set(failure "no ${dir}/out.csv")
else()
    # The context (date, machine) comes first, then the header.
    file(STRINGS ${dir}/out.csv header REGEX "^name,")
    string(JSON benchmarks ERROR_VARIABLE jsonError LENGTH "${json}" benchmarks)
    # A sanitizer build cannot count the heap, so its heap benchmark is skipped and has no
    # counter to name.
    set(counters "pixels")
    if(NOT SANITIZE)
        list(APPEND counters "heap_peak")
    endif()
    set(unnamed "")
    foreach(counter IN LISTS counters)
        if(NOT header MATCHES "\"${counter}\"")
            list(APPEND unnamed ${counter})
        endif()
    endforeach()
    if(unnamed)
        set(failure "the CSV header names not every counter: ${header}")
    elseif(jsonError OR benchmarks LESS 3)
        set(failure "standard output is not the JSON of three benchmarks: ${jsonError}")
    elseif(NOT errors MATCHES "heap peak during activation")
        set(failure "the ratios are not on standard error")
    endif()
endif()
file(REMOVE_RECURSE ${dir})
if(failure)
    message(FATAL_ERROR "check_from_outside: ${failure}")
endif()
