# The symbols a platform library defines, sorted, one a line, without version suffixes:
#
#   cmake -DNM=<nm> -DLIBRARY=<libnubesko-platform-P.so> -DMACHINE=<x86-64|ARM|...> -DOUT=<file> -P NubeskoPlatformSymbols.cmake
#
# The first line names the machine: mangled names differ between CPUs (size_t is another type
# on 32-bit ARM), so a list says nothing of another CPU's library.
#
# Host binutils read the ELF files of every target, so a cross build's list is made alike.
execute_process(COMMAND "${NM}" -D --defined-only --format=just-symbols "${LIBRARY}"
    OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "@[^\n]*" "" symbols "${symbols}")
string(REGEX MATCHALL "[^\n]+" symbols "${symbols}")
list(REMOVE_DUPLICATES symbols)
list(SORT symbols)
list(JOIN symbols "\n" text)
file(WRITE "${OUT}.new" "# machine ${MACHINE}\n${text}\n")
file(RENAME "${OUT}.new" "${OUT}")
