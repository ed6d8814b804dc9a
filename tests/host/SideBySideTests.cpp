// This build and another build of the same source on another JUCE (the JUCE 8 and the JUCE 7 test
// builds), loaded side by side as one host loads two plug-ins: the same audio to the bit, with constant
// and with ramping parameters, and the same saved state to the byte, each restoring into the other.
// The editors are compared through what each build's editor tests leave behind: renders of the whole
// editor that agree but for text anti-aliasing, and every text's width within a pixel.

#include "HostedPlugin.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>
#include <map>
#include <string>

using namespace sorvel::test;

namespace
{
/** A file of this build, and the same file of the other build. */
juce::String inOtherBuild (const juce::String& path)
{
    return path.replace (SORVEL_BUILD_DIR, SORVEL_SIDE_BY_SIDE_BUILD);
}

struct Pair
{
    const char* format;
    std::string here, other; // bundles, or the identifier for LV2
};

/** How GoogleTest names a pair in test lists and failures (not as a dump of the struct's bytes). */
void PrintTo (const Pair& pair, std::ostream* out) { *out << pair.format; }

const Pair pairs[] = {
    { "VST3", SORVEL_VST3_BUNDLE, inOtherBuild (SORVEL_VST3_BUNDLE).toStdString() },
    { "LV2", SORVEL_LV2_BUNDLE, inOtherBuild (SORVEL_LV2_BUNDLE).toStdString() },
};

/** Both builds of one format, each through a format manager of its own (an LV2 world knows one
    bundle per URI). */
class BothBuilds : public ::testing::TestWithParam<Pair>
{
protected:
    Format formatOf (const std::string& bundle) const
    {
        const bool vst3 = juce::String (GetParam().format) == "VST3";
        return { GetParam().format, GetParam().format, bundle.c_str(), vst3 ? bundle.c_str() : SORVEL_LV2_URI };
    }

    HostedPlugin here { formatOf (GetParam().here) }, other { formatOf (GetParam().other) };

    void SetUp() override
    {
        ASSERT_NE (GetParam().here, GetParam().other) << "two builds";
        ASSERT_EQ (here.types.size(), 1) << GetParam().here;
        ASSERT_EQ (other.types.size(), 1) << GetParam().other << " (build the other preset first)";
    }

    /** What the plug-in saves: the VST3's own state; the LV2's whole preset as the host writes it (its
        ports hold the settings, its state the editor's width). */
    juce::MemoryBlock ownState (juce::AudioPluginInstance& p) const
    {
        juce::MemoryBlock hostState;
        p.getStateInformation (hostState);
        return here.isVst3() ? ownStateFromVst3 (hostState) : hostState;
    }
};

void setAll (juce::AudioPluginInstance& p, const float (&normalised)[4])
{
    for (int i = 0; i < 4; ++i)
        HostedPlugin::param (p, i).setValueNotifyingHost (normalised[i]);
}
} // namespace

TEST_P (BothBuilds, ProcessTheSameBitsWithConstantAndRampingParameters)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        auto a = here.load (rate, 512), b = other.load (rate, 512);
        ASSERT_NE (a, nullptr);
        ASSERT_NE (b, nullptr);
        for (auto* p : { a.get(), b.get() })
        {
            here.applySettings (*p);
            p->prepareToPlay (rate, 512);
        }

        // The same noise and the same host calls for both: first the settings held, then all four
        // parameters moved every few blocks, so that the smoothers ramp most of the time.
        juce::Random noise (3), automation (4);
        juce::AudioBuffer<float> blockA (2, 512), blockB (2, 512);
        juce::MidiBuffer midi;
        double energy = 0.0;
        for (int block = 0; block < 240; ++block)
        {
            const bool ramping = block >= 80;
            if (ramping && block % 5 == 0)
            {
                const float values[4] = { automation.nextFloat(), automation.nextFloat(), automation.nextFloat(), automation.nextFloat() };
                setAll (*a, values);
                setAll (*b, values);
            }
            const int n = ramping ? 1 + noise.nextInt (512) : 512;
            juce::AudioBuffer<float> viewA (blockA.getArrayOfWritePointers(), 2, n), viewB (blockB.getArrayOfWritePointers(), 2, n);
            fillWithNoise (viewA, noise);
            for (int c = 0; c < 2; ++c)
                viewB.copyFrom (c, 0, viewA, c, 0, n);

            a->processBlock (viewA, midi);
            b->processBlock (viewB, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    ASSERT_EQ (bitsOf (viewA.getSample (c, i)), bitsOf (viewB.getSample (c, i)))
                        << GetParam().format << " at " << rate << " Hz, block " << block << ", channel " << c << ", sample " << i;
                    energy += (double) viewA.getSample (c, i) * viewA.getSample (c, i);
                }
        }
        EXPECT_GT (energy, 100.0) << "the comparison saw audio, not silence";
    }
}

TEST_P (BothBuilds, SaveTheSameStateBytesAndRestoreEachOther)
{
    auto a = here.load(), b = other.load();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    const float values[4] = { 0.3f, 0.4f, 0.5f, 0.6f };
    for (auto* p : { a.get(), b.get() })
    {
        setAll (*p, values);
        runOneBlock (*p);
    }
    const auto fromHere = ownState (*a), fromOther = ownState (*b);
    ASSERT_GT (fromHere.getSize(), 8u);
    EXPECT_EQ (fromHere, fromOther);

    // A project saved with either build opens in the other as it was saved.
    juce::MemoryBlock hostStateA, hostStateB;
    a->getStateInformation (hostStateA);
    b->getStateInformation (hostStateB);
    auto freshA = here.load(), freshB = other.load();
    ASSERT_NE (freshA, nullptr);
    ASSERT_NE (freshB, nullptr);
    freshA->setStateInformation (hostStateB.getData(), (int) hostStateB.getSize());
    freshB->setStateInformation (hostStateA.getData(), (int) hostStateA.getSize());
    runOneBlock (*freshA);
    runOneBlock (*freshB);
    EXPECT_EQ (ownState (*freshA), fromOther);
    EXPECT_EQ (ownState (*freshB), fromHere);
}

INSTANTIATE_TEST_SUITE_P (SideBySide, BothBuilds, ::testing::ValuesIn (pairs),
                          [] (const auto& info) { return std::string (info.param.format); });

TEST (SideBySide, EditorRendersAgreeButForTextAntiAliasing)
{
    for (const char* name : { "editor-440.png", "editor-880.png" })
    {
        const juce::File here (juce::String (SORVEL_EDITOR_ARTEFACTS) + "/" + name), other (inOtherBuild (here.getFullPathName()));
        const auto a = juce::ImageFileFormat::loadFrom (here), b = juce::ImageFileFormat::loadFrom (other);
        ASSERT_TRUE (a.isValid()) << here.getFullPathName();
        ASSERT_TRUE (b.isValid()) << other.getFullPathName() << " (run the other build's editor tests first)";
        ASSERT_EQ (a.getBounds(), b.getBounds()) << name;

        // A pixel differs when a channel moves by more than a quarter of its range; anti-aliasing at
        // the edges of glyphs moves a few, a shifted, missing or recoloured element moves many.
        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                const int d = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()));
                differing += d > 64 ? 1 : 0;
            }
        const double share = (double) differing / (double) (a.getWidth() * a.getHeight());
        EXPECT_LT (share, 0.01) << name << ": " << differing << " pixels differ";
        std::cout << name << ": " << differing << " of " << a.getWidth() * a.getHeight() << " pixels differ by more than 64 levels\n";
    }
}

TEST (SideBySide, EveryEditorTextHasTheSameWidthWithinAPixel)
{
    // face, size, tracking and text -> width, as each build's editor tests measured them
    auto read = [] (const juce::File& file) {
        std::map<juce::String, float> widths;
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());
        for (const auto& line : lines)
            if (line.isNotEmpty())
                widths[line.upToLastOccurrenceOf ("\t", false, false)] = line.fromLastOccurrenceOf ("\t", false, false).getFloatValue();
        return widths;
    };
    const juce::File here (juce::String (SORVEL_EDITOR_ARTEFACTS) + "/text-widths.tsv");
    const auto a = read (here), b = read (juce::File (inOtherBuild (here.getFullPathName())));
    ASSERT_GT (a.size(), 10u) << here.getFullPathName();
    ASSERT_EQ (a.size(), b.size()) << "both builds measured the same texts";
    for (const auto& [text, width] : a)
    {
        ASSERT_EQ (b.count (text), 1u) << text;
        EXPECT_GT (width, 0.0f) << text;
        EXPECT_NEAR (width, b.at (text), 1.0f) << text.replace ("\t", " | ");
    }
}
