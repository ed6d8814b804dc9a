// Replays the fuzzer's seed corpus and every input it ever found through the same checks, in the
// ordinary test build.

#include "StateFuzzTarget.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

TEST (StateCorpus, EverySeedAndRegressionInputPasses)
{
    const juce::File root (SORVEL_FUZZ_DIR);
    const auto files = root.findChildFiles (juce::File::findFiles, true, "*");
    ASSERT_GE (files.size(), 4);

    for (const auto& file : files)
    {
        juce::MemoryBlock blob;
        ASSERT_TRUE (file.loadFileAsData (blob)) << file.getFullPathName();
        sorvel::test::exerciseStateBlob (static_cast<const std::uint8_t*> (blob.getData()), blob.getSize());
    }
}
