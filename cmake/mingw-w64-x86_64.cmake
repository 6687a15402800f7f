# Builds the 64-bit Windows program with Debian's mingw-w64 compiler (posix threads, as Qt
# needs) against the Qt that scripts/setup-windows-qt builds. Its path comes as BMI_WINDOWS_QT,
# on the command line or in the environment. The test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BMI_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BMI_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BMI_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BMI_MINGW_TRIPLET}-windres)

if(NOT BMI_WINDOWS_QT AND DEFINED ENV{BMI_WINDOWS_QT})
    set(BMI_WINDOWS_QT $ENV{BMI_WINDOWS_QT})
endif()
if(NOT BMI_WINDOWS_QT)
    message(FATAL_ERROR "Set BMI_WINDOWS_QT to the Qt for Windows that scripts/setup-windows-qt prints")
endif()
set(BMI_WINDOWS_QT ${BMI_WINDOWS_QT} CACHE PATH "Qt built for 64-bit Windows")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BMI_WINDOWS_QT)

# The libraries come from the compiler's sysroot and that Qt only; moc, rcc and uic from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${BMI_MINGW_TRIPLET} ${BMI_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
