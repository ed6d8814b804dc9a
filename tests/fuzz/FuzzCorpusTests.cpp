// Replays each fuzzer's seeds and every input it ever found through the same checks, in the ordinary
// test build.

#include "HostSequenceTarget.h"
#include "StateFuzzTarget.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
juce::Array<juce::File> inputsIn (const juce::String& folder)
{
    juce::Array<juce::File> files;
    for (const auto* kind : { "corpus", "regressions" })
        files.addArray (juce::File (SORVEL_FUZZ_DIR).getChildFile (folder).getChildFile (kind).findChildFiles (juce::File::findFiles, false, "*"));
    return files;
}

template <typename Check>
void replay (const juce::Array<juce::File>& files, Check check)
{
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFullPathName().toStdString());
        juce::MemoryBlock blob;
        ASSERT_TRUE (file.loadFileAsData (blob));
        check (static_cast<const std::uint8_t*> (blob.getData()), blob.getSize());
    }
}
} // namespace

TEST (FuzzCorpus, EveryStateSeedAndRegressionPasses)
{
    const auto files = inputsIn (".");
    ASSERT_GE (files.size(), 4);
    replay (files, sorvel::test::exerciseStateBlob);
}

TEST (FuzzCorpus, EveryHostSequenceSeedAndRegressionPasses)
{
    const auto files = inputsIn ("host-sequences");
    ASSERT_GE (files.size(), 3);
    replay (files, sorvel::test::runHostSequence);
}
