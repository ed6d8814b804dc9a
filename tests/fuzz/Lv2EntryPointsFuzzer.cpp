// libFuzzer entry point: a host's calls into the LV2 entry points.
#include "Lv2EntryPointsTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    sorvel::test::runLv2Program (data, size);
    return 0;
}
