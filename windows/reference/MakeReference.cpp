// What the Linux build produces for the Windows module's checks: stereo noise, the processor's output
// for it at 48 kHz in 512-sample blocks with the same parameter changes the Windows host sends, and the
// saved state for the same settings.
//
//   sorvel_windows_reference <folder>    writes input.f32, expected.f32 (planar float32) and state.bin

#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    constexpr int blockSize = 512, numBlocks = 40, numFrames = blockSize * numBlocks;
    juce::AudioBuffer<float> input (2, numFrames);
    juce::Random random (0x51e7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numFrames; ++i)
            input.setSample (c, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

    LowPassAudioProcessor processor;
    processor.setBusesLayout ({ { juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() } });
    processor.prepareToPlay (48000.0, blockSize);
    auto& parameters = processor.getParameters();

    // The host's parameter queue: all four with the first block, a new cutoff with block 20.
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int block = 0; block < numBlocks; ++block)
    {
        if (block == 0)
        {
            const float normalised[] = { 0.5f, 0.25f, 0.75f, 0.5f };
            for (int p = 0; p < 4; ++p)
                parameters[p]->setValueNotifyingHost (normalised[p]);
        }
        else if (block == 20)
        {
            parameters[0]->setValueNotifyingHost (0.25f);
        }
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, block * blockSize, blockSize);
        processor.processBlock (view, midi);
    }

    auto writePlanar = [&] (const juce::AudioBuffer<float>& b, const char* name) {
        juce::MemoryBlock bytes;
        for (int c = 0; c < 2; ++c)
            bytes.append (b.getReadPointer (c), sizeof (float) * (size_t) numFrames);
        return folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
    };

    // The state for the final settings, before any editor has been opened.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const bool ok = writePlanar (input, "input.f32") && writePlanar (output, "expected.f32")
                    && folder.getChildFile ("state.bin").replaceWithData (state.getData(), state.getSize());
    std::printf ("%s reference in %s\n", ok ? "wrote" : "could not write", folder.getFullPathName().toRawUTF8());
    return ok ? 0 : 1;
}
