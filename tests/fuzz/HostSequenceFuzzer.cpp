// libFuzzer entry point: programs of host calls on one processor.
#include "HostSequenceTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    sorvel::test::runHostSequence (data, size);
    return 0;
}
