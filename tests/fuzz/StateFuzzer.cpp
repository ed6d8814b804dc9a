// libFuzzer entry point: setStateInformation with arbitrary bytes.
#include "StateFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    sorvel::test::exerciseStateBlob (data, size);
    return 0;
}
