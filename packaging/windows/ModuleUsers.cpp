// Prints the programs that have a module loaded, one per line: the installer names them when the
// plug-in it is about to replace is in use.
//
//   module-users.exe <path of a DLL>

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>

namespace
{
/** The process's own code page, as the installer reads its output. */
std::string narrow (const wchar_t* text)
{
    const int size = WideCharToMultiByte (CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out ((size_t) (size > 0 ? size - 1 : 0), '\0');
    if (size > 1)
        WideCharToMultiByte (CP_ACP, 0, text, -1, &out[0], size, nullptr, nullptr);
    return out;
}

bool loads (DWORD process, const wchar_t* module)
{
    const HANDLE modules = CreateToolhelp32Snapshot (TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, process);
    if (modules == INVALID_HANDLE_VALUE)
        return false;
    MODULEENTRY32W entry {};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Module32FirstW (modules, &entry); more && ! found; more = Module32NextW (modules, &entry))
        found = lstrcmpiW (entry.szExePath, module) == 0;
    CloseHandle (modules);
    return found;
}
} // namespace

int wmain (int argc, wchar_t** argv)
{
    if (argc != 2)
    {
        std::fputs ("usage: module-users <module path>\n", stderr);
        return 2;
    }
    wchar_t module[MAX_PATH] {};
    if (GetFullPathNameW (argv[1], MAX_PATH, module, nullptr) == 0)
        return 2;

    const HANDLE processes = CreateToolhelp32Snapshot (TH32CS_SNAPPROCESS, 0);
    if (processes == INVALID_HANDLE_VALUE)
        return 1;
    PROCESSENTRY32W process {};
    process.dwSize = sizeof process;
    for (BOOL more = Process32FirstW (processes, &process); more; more = Process32NextW (processes, &process))
        if (process.th32ProcessID != GetCurrentProcessId() && loads (process.th32ProcessID, module))
            std::printf ("%s\r\n", narrow (process.szExeFile).c_str());
    CloseHandle (processes);
    return 0;
}
