# What every test program and fuzz replay runs with: no display, and under the
# sanitizers any report fails it.
set(BMI_ASAN_OPTIONS detect_leaks=1:abort_on_error=1)
set(BMI_TEST_ENVIRONMENT
    QT_QPA_PLATFORM=offscreen
    ASAN_OPTIONS=${BMI_ASAN_OPTIONS}
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
)

if(WIN32 AND CMAKE_CROSSCOMPILING)
    # Under Wine the programs find Qt's libraries and plugins and the compiler's runtime where
    # they were built, and measure Liberation Sans where Windows has Arial. Qt's offscreen
    # platform finds no fonts of Wine's: without any it measures every character as a box, wider
    # than any caption, and the windows would grow for text they never show. It gets Liberation
    # Sans alone, which it then takes for every family, as Windows takes Arial.
    file(GLOB bmi_sans /usr/share/fonts/truetype/liberation/LiberationSans-*.ttf)
    if(NOT bmi_sans)
        message(FATAL_ERROR "Liberation Sans is missing (package fonts-liberation)")
    endif()
    set(bmi_offscreen_fonts ${PROJECT_BINARY_DIR}/offscreen-fonts)
    file(MAKE_DIRECTORY ${bmi_offscreen_fonts})
    foreach(font IN LISTS bmi_sans)
        get_filename_component(name ${font} NAME)
        file(CREATE_LINK ${font} ${bmi_offscreen_fonts}/${name} SYMBOLIC)
    endforeach()
    list(APPEND BMI_TEST_ENVIRONMENT
        "QT_QPA_FONTDIR=Z:${bmi_offscreen_fonts}"
        "BMI_WINE_DLL_PATH=${BMI_WINE_DLL_PATH}"
        "QT_PLUGIN_PATH=${BMI_WINE_QT_PLUGIN_PATH}"
        "BMI_WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix"
    )
endif()

# The tests' fixtures. A Windows test under Wine may work in a folder on drive C:, from where a
# path beginning with / would not lead back to the sources, which are on drive Z:.
if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(BMI_TEST_DATA_DIR Z:${PROJECT_SOURCE_DIR}/tests/data)
else()
    set(BMI_TEST_DATA_DIR ${PROJECT_SOURCE_DIR}/tests/data)
endif()

# A Qt Test program, or a replay, registered with the environment above.
function(bmi_register_test name)
    add_test(NAME ${name} COMMAND ${ARGN})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${BMI_TEST_ENVIRONMENT}")
endfunction()
