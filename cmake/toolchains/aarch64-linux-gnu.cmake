# Cross build for arm64 Linux with Debian's g++-aarch64-linux-gnu; programs run under qemu-user
# (qemu-aarch64 with the cross toolchain's libraries), called by name, since a container may have
# no binfmt handler. Tests run through the emulator too, and so does GoogleTest's discovery.
#
# Packages come only from the cross toolchain's folder and from TONQUILL_CROSS_PREFIX: a prefix
# holding GoogleTest built for arm64 and the host's header-only nlohmann_json, seen through links
# (scripts/test-arm64 lays it out). The host's own /usr is never searched: its libraries are x86-64,
# and its /usr/include would shadow the cross toolchain's C headers.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(tonquill_cross_triple aarch64-linux-gnu)
set(tonquill_cross_root /usr/${tonquill_cross_triple})
set(CMAKE_C_COMPILER ${tonquill_cross_triple}-gcc)
set(CMAKE_CXX_COMPILER ${tonquill_cross_triple}-g++)

# GCC notes each function passing a pair of doubles that GCC 10.1 changed how it does so; every
# object here comes from one compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

find_program(tonquill_qemu qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${tonquill_qemu} -L ${tonquill_cross_root})

# Passed on to the compiler checks' own projects, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TONQUILL_CROSS_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${tonquill_cross_root} ${TONQUILL_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
