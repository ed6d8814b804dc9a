# The hardening flags on a toolchain that leaves _FORTIFY_SOURCE to the build (Debian's) and on one
# that defines it for every optimised compile (Ubuntu's, stood in for by the define in CMAKE_CXX_FLAGS):
# both build warning-free with warnings as errors, and the build adds its own level only to the first.
foreach(toolchain plain predefined)
    set(dir "${WORK_DIR}/${toolchain}")
    file(REMOVE_RECURSE "${dir}")
    set(flags "")
    if(toolchain STREQUAL "predefined")
        set(flags "-D_FORTIFY_SOURCE=3")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${PROBE_DIR}" -B "${dir}" -G Ninja -DCMAKE_BUILD_TYPE=Release
                            "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_CXX_FLAGS=${flags}" "-DSORVEL_CMAKE_DIR=${CMAKE_DIR}"
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${toolchain}: configuring failed: ${error}")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${dir}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${toolchain}: building with warnings as errors failed:\n${output}")
    endif()
    file(READ "${dir}/compile_commands.json" commands)
    string(FIND "${commands}" "-D_FORTIFY_SOURCE=2" added)
    if(toolchain STREQUAL "plain" AND added EQUAL -1)
        message(FATAL_ERROR "plain: the build does not add _FORTIFY_SOURCE=2")
    elseif(toolchain STREQUAL "predefined" AND NOT added EQUAL -1)
        message(FATAL_ERROR "predefined: the build defines _FORTIFY_SOURCE a second time")
    endif()
endforeach()
