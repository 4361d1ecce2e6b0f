# Cross-builds the Windows program for i686; see mingw.cmake.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VOT_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
