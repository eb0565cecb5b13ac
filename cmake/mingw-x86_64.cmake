# The same programs for 64-bit Windows. This tree runs the Windows test programs under a 64-bit Wine
# on machines whose kernel cannot run 32-bit code (there 32-bit Wine only runs under user-mode
# emulation and does not come up).
set(ZORVO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
