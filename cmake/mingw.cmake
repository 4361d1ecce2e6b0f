# What both Windows toolchains share: mingw-w64's posix-thread compilers for VOT_MINGW_TRIPLE (the
# win32 thread model has no std::thread), its own root for libraries and headers, and static
# linking, so that the exe needs no DLL beside it. Included by one small file per processor.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${VOT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VOT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VOT_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VOT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
