# What bmi.exe needs beside itself on Windows: Qt's libraries and the plugins it loads, the
# compiler's runtime, Qt's German texts and Qt's licence. They are copied, stripped, next to
# bmi.exe in the build folder, so the program runs from there as it will once installed, and
# installed from there into the zip and the installer.

set(bmi_runtime_dir ${PROJECT_BINARY_DIR})

set(bmi_runtime_dlls
    $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
set(bmi_compiler_dll_dirs)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(path ${path} REALPATH)
    if(NOT EXISTS ${path})
        message(FATAL_ERROR "The compiler's runtime ${dll} is missing")
    endif()
    list(APPEND bmi_runtime_dlls ${path})
    get_filename_component(dir ${path} DIRECTORY)
    list(APPEND bmi_compiler_dll_dirs ${dir})
endforeach()
list(REMOVE_DUPLICATES bmi_compiler_dll_dirs)

# Plugin target and the folder under plugins/ it is loaded from.
set(bmi_runtime_plugins
    Qt6::QWindowsIntegrationPlugin platforms
    Qt6::QWindowsVistaStylePlugin styles
    Qt6::QICOPlugin imageformats
)

set(BMI_QT_TRANSLATIONS /usr/share/qt6/translations/qtbase_de.qm)
if(NOT EXISTS ${BMI_QT_TRANSLATIONS})
    message(FATAL_ERROR "Qt's German texts are missing: scripts/setup windows installs them")
endif()

set(bmi_runtime_outputs)
set(bmi_runtime_commands)
foreach(dll IN LISTS bmi_runtime_dlls)
    set(out ${bmi_runtime_dir}/$<PATH:GET_FILENAME,${dll}>)
    list(APPEND bmi_runtime_commands COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${out} ${dll})
endforeach()
list(LENGTH bmi_runtime_plugins count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET bmi_runtime_plugins ${i} plugin)
    list(GET bmi_runtime_plugins ${j} folder)
    list(APPEND bmi_runtime_commands
        COMMAND ${CMAKE_COMMAND} -E make_directory ${bmi_runtime_dir}/plugins/${folder}
        COMMAND ${CMAKE_STRIP} --strip-unneeded
            -o ${bmi_runtime_dir}/plugins/${folder}/$<TARGET_FILE_NAME:${plugin}>
            $<TARGET_FILE:${plugin}>)
endforeach()

# Qt looks for plugins and translations under the folder of the program.
file(WRITE ${bmi_runtime_dir}/qt.conf "[Paths]\nPrefix = .\n")
# The exact Debian source version, recorded by the script that built this Qt.
set(bmi_qt_source_file ${BMI_WINDOWS_QT}/debian-source-version)
if(NOT EXISTS ${bmi_qt_source_file})
    message(FATAL_ERROR "${bmi_qt_source_file} is missing: build Qt for Windows with "
        "scripts/setup-windows-qt")
endif()
file(STRINGS ${bmi_qt_source_file} BMI_QT_SOURCE_VERSION LIMIT_COUNT 1)
file(READ /usr/share/common-licenses/LGPL-3 BMI_LGPL3_TEXT)
file(READ /usr/share/common-licenses/GPL-3 BMI_GPL3_TEXT)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/QT-LICENSE.txt.in
    ${bmi_runtime_dir}/QT-LICENSE.txt @ONLY)

# What the install rules take from here.
set(BMI_RUNTIME_FILES ${bmi_runtime_dir}/qt.conf ${bmi_runtime_dir}/QT-LICENSE.txt)
foreach(dll IN LISTS bmi_runtime_dlls)
    list(APPEND BMI_RUNTIME_FILES ${bmi_runtime_dir}/$<PATH:GET_FILENAME,${dll}>)
endforeach()
set(BMI_RUNTIME_FOLDERS ${bmi_runtime_dir}/plugins ${bmi_runtime_dir}/translations)

add_custom_target(bmi_runtime ALL
    ${bmi_runtime_commands}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bmi_runtime_dir}/translations
    COMMAND ${CMAKE_COMMAND} -E copy ${BMI_QT_TRANSLATIONS} ${bmi_runtime_dir}/translations/
    COMMENT "Copying Qt and the compiler's runtime beside bmi.exe"
    VERBATIM)

# The same files, found where they were built, for the test programs under Wine.
set(BMI_WINE_DLL_PATH ${BMI_WINDOWS_QT}/bin ${bmi_compiler_dll_dirs})
string(JOIN ":" BMI_WINE_DLL_PATH ${BMI_WINE_DLL_PATH})
set(BMI_WINE_QT_PLUGIN_PATH Z:${BMI_WINDOWS_QT}/plugins)
