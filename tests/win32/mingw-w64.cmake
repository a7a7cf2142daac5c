# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 toolchain
# (g++-mingw-w64-x86-64-posix), for the Win32 helpers' tests under Wine.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/mingw-w64.cmake)

# The C++ runtime, libgcc and winpthreads linked in: the programs run
# wherever they are copied (a Wine prefix, an installed tree) without
# MinGW's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
