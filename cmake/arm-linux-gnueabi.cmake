# A plug-in for the phones' CPU, built with the Nubesko SDK: 32-bit ARM, little-endian,
# soft-float EABI, with Debian's cross compiler (package g++-arm-linux-gnueabi), whose own
# target libraries are all a plug-in links. The plug-in build rules add the phones' code flags
# (ARMv5TE, soft float) to every plug-in target.
#
#   cmake -S . -B build-armel -DCMAKE_TOOLCHAIN_FILE=<prefix>/share/nubesko/sdk/arm-linux-gnueabi.cmake \
#         -DCMAKE_PREFIX_PATH=<prefix>
#
# The SDK's package is found on the host (its headers and tools serve every CPU). Programs that
# CMake runs for the target go through qemu-arm (package qemu-user) as the phones' oldest core.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

# Libraries and headers only from the cross compiler's own target tree; packages (the SDK's)
# and programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

find_program(NUBESKO_QEMU_ARM qemu-arm)
if(NUBESKO_QEMU_ARM)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${NUBESKO_QEMU_ARM};-cpu;arm1136;-L;/usr/arm-linux-gnueabi")
endif()
