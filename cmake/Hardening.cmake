# Linux builds are hardened as Debian hardens its packages: checked libc calls, and relocations
# resolved at load time and then made read-only. (Left out of sanitizer builds, whose runtimes
# intercept the same calls.) Some toolchains (Ubuntu's GCC) already define _FORTIFY_SOURCE for every
# optimised compile; defining it again draws a redefinition warning, which warnings-as-errors turns
# into a failed build, so there the compiler's own level stands.
include(CheckCXXSourceCompiles)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT SORVEL_SANITIZERS)
    set(CMAKE_REQUIRED_FLAGS "-O2")
    check_cxx_source_compiles("
        #include <cstdio>
        #ifdef _FORTIFY_SOURCE
        #error the toolchain defines _FORTIFY_SOURCE itself
        #endif
        int main() { return 0; }" SORVEL_TOOLCHAIN_LEAVES_FORTIFY_UNDEFINED)
    unset(CMAKE_REQUIRED_FLAGS)
    if(SORVEL_TOOLCHAIN_LEAVES_FORTIFY_UNDEFINED)
        add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    endif()
    add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
