# The symbols a platform library defines, sorted, one a line, without version suffixes:
#
#   cmake -DNM=<nm> -DLIBRARY=<libnubesko-platform-P.so> -DOUT=<file> -P NubeskoPlatformSymbols.cmake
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
file(WRITE "${OUT}.new" "${text}\n")
file(RENAME "${OUT}.new" "${OUT}")
