// Holds a module loaded as a host holds a plug-in, for the installer checks: loads it, says so by
// creating the ready file, and lets it go once the release file exists.
//
//   sorvel_hold_module.exe <module> <ready file> <release file>

#include <windows.h>

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fputs ("usage: sorvel_hold_module <module> <ready file> <release file>\n", stderr);
        return 2;
    }
    const HMODULE module = LoadLibraryA (argv[1]);
    if (module == nullptr)
    {
        std::fprintf (stderr, "could not load %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    if (FILE* ready = std::fopen (argv[2], "w"))
        std::fclose (ready);
    for (int waited = 0; GetFileAttributesA (argv[3]) == INVALID_FILE_ATTRIBUTES && waited < 6000; ++waited)
        Sleep (50); // five minutes at most
    FreeLibrary (module);
    return 0;
}
