# Settings for targets built from our own sources.

# Bit-exact results across compilers and CPUs: never fuse a multiply and an add into one rounding.
# (GCC and Clang contract by default where the target has FMA, e.g. arm64 and -march=native.)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(SORVEL_FP_FLAGS -ffp-contract=off)
elseif(MSVC)
    set(SORVEL_FP_FLAGS /fp:precise)
endif()

option(SORVEL_WARNINGS_AS_ERRORS "Treat warnings in our own sources as errors" OFF)

# JUCE 8's recommended set adds these to JUCE 7's; having them on every build keeps our files clean
# for both versions.
# JUCE 7's headers do not pass them, so for our files JUCE's module folder is a system folder, whose
# headers the compiler does not warn about (JUCE 8's headers are clean either way).
get_target_property(juce_module_dirs juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang") # Clang and Apple Clang
    set(SORVEL_EXTRA_WARNINGS -Wfloat-equal -Wmissing-field-initializers)
    foreach(dir IN LISTS juce_module_dirs)
        list(APPEND SORVEL_EXTRA_WARNINGS "-isystem${dir}")
    endforeach()
    set(SORVEL_WERROR -Werror)
elseif(MSVC)
    # The same for MSVC: JUCE's headers (included in angle brackets, from its module folder) are
    # external headers, about which it does not warn.
    set(SORVEL_EXTRA_WARNINGS /external:anglebrackets /external:W0)
    foreach(dir IN LISTS juce_module_dirs)
        list(APPEND SORVEL_EXTRA_WARNINGS "/external:I${dir}")
    endforeach()
    set(SORVEL_WERROR /WX)
endif()

function(sorvel_apply_own_code_settings target)
    target_compile_options(${target} PRIVATE ${SORVEL_FP_FLAGS})
    # JUCE's recommended warnings, applied to our own files only: JUCE's module sources compiled into
    # the same target are not ours to fix.
    # (A program whose files are compiled together, all of them ours, takes them as a whole: a file
    # with options of its own is left out of the files compiled together, see tests/CMakeLists.txt.)
    set(warnings $<TARGET_PROPERTY:juce_recommended_warning_flags,INTERFACE_COMPILE_OPTIONS>
        ${SORVEL_EXTRA_WARNINGS} $<$<BOOL:${SORVEL_WARNINGS_AS_ERRORS}>:${SORVEL_WERROR}>)
    get_target_property(together ${target} UNITY_BUILD)
    if(together)
        target_compile_options(${target} PRIVATE ${warnings})
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "/juce_")
            set_property(SOURCE ${source} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${warnings})
        endif()
    endforeach()
endfunction()

# Sanitizer builds (presets asan and tsan): applied to everything, JUCE included, so that no
# uninstrumented code hides a fault.
set(SORVEL_SANITIZERS "" CACHE STRING "Comma-separated -fsanitize= list, e.g. address,undefined or thread")
option(SORVEL_BUILD_FUZZERS "Build the libFuzzer targets (clang only)" OFF)
set(SORVEL_FUZZ_SECONDS 10 CACHE STRING "Length of the fuzzing run inside the test suite")
# A fixed seed keeps the suite's short run the same on every machine, so a new finding shows up in a
# long run (docs/fuzzing.md) and not as a chance failure of an unrelated change; 0 draws a new seed each run.
set(SORVEL_FUZZ_SEED 1 CACHE STRING "libFuzzer seed of the fuzzing run inside the test suite (0: random)")

if(SORVEL_SANITIZERS)
    # Errors halt through the runtime options of the presets (halt_on_error), which keeps suppressions
    # of third-party findings possible.
    add_compile_options(-fsanitize=${SORVEL_SANITIZERS} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${SORVEL_SANITIZERS})
endif()

# An instrumented plug-in module leaves the AddressSanitizer runtime to its host, which must have it
# loaded first: the build folder names it (sanitizer-runtime.txt) for a harness of another build that
# hosts these bundles (tests/host: it starts itself again with the runtime preloaded).
set(sorvel_sanitizer_runtime_note "${CMAKE_BINARY_DIR}/sanitizer-runtime.txt")
if(SORVEL_SANITIZERS MATCHES "address" AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        set(runtime_name "libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so")
    else()
        set(runtime_name "libasan.so")
    endif()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime_name}
        OUTPUT_VARIABLE runtime OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT IS_ABSOLUTE "${runtime}" OR NOT EXISTS "${runtime}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${runtime_name} (it names '${runtime}')")
    endif()
    file(WRITE "${sorvel_sanitizer_runtime_note}" "${runtime}\n")
else()
    file(REMOVE "${sorvel_sanitizer_runtime_note}")
endif()

# JUCE's own sources are instrumented with AddressSanitizer like ours (a fault of ours can land inside
# them: a wrong size handed to one of its copies), but UBSan's checks stay with our code: in JUCE's
# modules they could only find JUCE's own undefined behaviour, and they cost more than half of the
# sanitizer build's compiling (juce_gui_basics alone: 95 s plain, 143 s with ASan, 248 s with ASan and
# UBSan, on one core).
function(sorvel_keep_ubsan_to_our_sources)
    if(NOT SORVEL_SANITIZERS MATCHES "undefined" OR NOT JUCE_MODULES_DIR)
        return()
    endif()
    # A module's sources are the files at its top (JUCE compiles each module as a few unity files),
    # which the targets of this folder take from the modules' interface libraries.
    file(GLOB juce_sources "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.mm" "${JUCE_MODULES_DIR}/*/*.c")
    set_source_files_properties(${juce_sources} DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" PROPERTIES COMPILE_OPTIONS -fno-sanitize=undefined)
    # JUCE 8's copy of HarfBuzz (a sixth of JUCE's compiling in this build) shapes only the text JUCE
    # hands it, never a buffer of ours: without ASan too.
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_graphics/juce_graphics_Harfbuzz.cpp" DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
        PROPERTIES COMPILE_OPTIONS "-fno-sanitize=undefined;-fno-sanitize=address")
endfunction()

# Clang links the sanitizer runtime into executables only. An instrumented plug-in module leaves its
# symbols to the (instrumented) host that loads it, which JUCE's --no-undefined would refuse; this comes
# after JUCE's flag and so overrides it.
function(sorvel_allow_sanitizer_runtime_from_host)
    if(SORVEL_SANITIZERS)
        foreach(target IN LISTS ARGN)
            if(TARGET ${target})
                target_link_options(${target} PRIVATE -Wl,-z,undefs)
            endif()
        endforeach()
    endif()
endfunction()

# A Linux plug-in binary exports its entry points and nothing else: a host that loads plug-ins into one
# global namespace (RTLD_GLOBAL) would otherwise bind another plug-in's symbols of the same name to ours
# or ours to theirs (JUCE's BinaryData for the fonts, and the C++ library's template instances, which its
# headers declare visible whatever the compiler's visibility setting). A linker version script lists the
# entry points and makes every other symbol local.
function(sorvel_export_only target)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        return()
    endif()
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.exports")
    list(JOIN ARGN "; " names)
    file(CONFIGURE OUTPUT "${script}" CONTENT "{\n    global: ${names};\n    local: *;\n};\n")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/Hardening.cmake)
