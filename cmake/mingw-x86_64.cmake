# Cross-builds the Windows program for x86_64; see mingw.cmake.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VOT_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
