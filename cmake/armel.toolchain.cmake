# Cross build for the phones' CPU: 32-bit ARM, little-endian, soft-float EABI (Debian's armel,
# whose compiler defaults to ARMv5TE code), against the sysroot that scripts/armel-sysroot
# unpacks from Debian's armel packages. Programs that the build or the tests run go through
# qemu-arm as an ARMv6 core (arm1136), the oldest core the phones have.
#
#   cmake --preset armel        (scripts/setup --arch armel installs the tools and the sysroot)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

if(NOT NUBESKO_ARMEL_SYSROOT)
    get_filename_component(NUBESKO_ARMEL_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/armel-sysroot" ABSOLUTE)
endif()
# try_compile projects read this file again; they must see the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NUBESKO_ARMEL_SYSROOT)
if(NOT EXISTS "${NUBESKO_ARMEL_SYSROOT}/lib/ld-linux.so.3")
    message(FATAL_ERROR "No armel sysroot at ${NUBESKO_ARMEL_SYSROOT}: run scripts/setup --arch armel")
endif()
set(CMAKE_SYSROOT "${NUBESKO_ARMEL_SYSROOT}")

# GCC notes each function that passes a 64-bit-aligned aggregate differently since GCC 7.1.
# That matters only where code from an older compiler calls in, at the plug-in's boundary with
# the phone's platform, and the plug-in's folder turns the notes back on; elsewhere they are
# about templates instantiated and called within one library.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

# Headers, libraries and CMake packages only from the sysroot; programs from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's pkg-config, reading only the sysroot's .pc files and prefixing their paths with it.
set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_SYSROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")

# -L makes qemu look up the ARM dynamic loader, the libraries and every other absolute path
# (fonts, fontconfig's configuration) in the sysroot first, then on the host.
find_program(NUBESKO_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${NUBESKO_QEMU_ARM};-cpu;arm1136;-L;${CMAKE_SYSROOT}")
