// Replays the LV2 entry point fuzzer's seeds and every input it ever found through the same checks,
// in the ordinary test build.

#include "Lv2EntryPointsTarget.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

TEST (Lv2FuzzCorpus, EverySeedAndRegressionPasses)
{
    juce::Array<juce::File> files;
    for (const auto* kind : { "corpus", "regressions" })
        files.addArray (juce::File (SORVEL_LV2_FUZZ_DIR).getChildFile (kind).findChildFiles (juce::File::findFiles, false, "*"));
    ASSERT_GE (files.size(), 3);
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFullPathName().toStdString());
        juce::MemoryBlock blob;
        ASSERT_TRUE (file.loadFileAsData (blob));
        sorvel::test::runLv2Program (static_cast<const std::uint8_t*> (blob.getData()), blob.getSize());
    }
}
