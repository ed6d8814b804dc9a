// libFuzzer entry point: a host's calls into the CLAP entry points.
#include "ClapEntryPointsTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    sorvel::test::runClapProgram (data, size);
    return 0;
}
