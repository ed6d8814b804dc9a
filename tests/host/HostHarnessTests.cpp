// The built plug-in bundles, loaded the way a host loads them (JUCE's VST3 and LV2 hosting), checked
// against what the plug-in promises: identity, buses, parameters, audio, state and editor.

#include "ReferenceSignalPath.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstring>
#include <thread>

using sorvel::test::RawParameters;
using sorvel::test::ReferenceSignalPath;

namespace
{
struct Format
{
    const char* name;
    const char* bundle;
    const char* identifier; // what the format's scanner is given: a VST3 path, an LV2 plug-in URI
};

const Format formats[] = {
    { "VST3", SORVEL_VST3_BUNDLE, SORVEL_VST3_BUNDLE },
    { "LV2", SORVEL_LV2_BUNDLE, "https://quillane.audio/plugins/sorvel" },
};

class Hosted : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        formatManager.addDefaultFormats();
        for (auto* format : formatManager.getFormats())
        {
            if (format->getName() != GetParam().name)
                continue;
            // LV2 hosts know plug-ins by URI once the bundle's folder has been scanned.
            format->searchPathsForPlugins (juce::FileSearchPath (juce::File (GetParam().bundle).getParentDirectory().getFullPathName()),
                                           false, false);
            format->findAllTypesForFile (types, GetParam().identifier);
        }
        ASSERT_EQ (types.size(), 1) << "no single plug-in found in " << GetParam().bundle;
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = formatManager.createPluginInstance (*types[0], sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    /** The plug-in's own parameters by index 0..3, found by name: the wrappers add a bypass parameter
        of their own (after the four in VST3, before them in LV2). */
    static juce::AudioProcessorParameter& param (juce::AudioPluginInstance& p, int index)
    {
        static const char* names[] = { "Cutoff", "Resonance", "Mix", "Output" };
        for (auto* parameter : p.getParameters())
            if (parameter->getName (64) == names[index])
                return *parameter;
        ADD_FAILURE() << "no parameter named " << names[index];
        return *p.getParameters()[index];
    }

    bool isVst3() const { return juce::String (GetParam().name) == "VST3"; }

    juce::AudioPluginFormatManager formatManager;
    juce::OwnedArray<juce::PluginDescription> types;
};

std::uint32_t bitsOf (float f)
{
    std::uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}
} // namespace

TEST_P (Hosted, PublishesItsIdentity)
{
    const auto& d = *types[0];
    EXPECT_EQ (d.name, "Sorvel");
    EXPECT_EQ (d.manufacturerName, "quillane");
    if (isVst3()) // JUCE's LV2 hosting reads no version from the bundle
        EXPECT_EQ (d.version, "1.1.0");
    EXPECT_FALSE (d.isInstrument);
    if (juce::String (GetParam().name) == "VST3")
        EXPECT_TRUE (d.category.contains ("Filter")) << d.category;

    auto p = load();
    ASSERT_NE (p, nullptr);
    EXPECT_FALSE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_EQ (p->getLatencySamples(), 0);
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_LE (p->getNumPrograms(), 1) << "one unnamed program; JUCE's VST3 hosting lists none for a single one";
    EXPECT_EQ (p->getTotalNumInputChannels(), 2);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
}

TEST_P (Hosted, ExposesTheFourParametersWithTheirTexts)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    ASSERT_GE (p->getParameters().size(), 4);

    struct Case { const char* name; const char* defaultText; const char* typed; const char* textAfterTyping; };
    const Case cases[] = {
        { "Cutoff", "1.00 kHz", "2k", "2.00 kHz" },
        { "Resonance", "1.00", "2", "2.00" },
        { "Mix", "100%", "25", "25%" },
        { "Output", "-6.0 dB", "-inf", "-inf dB" },
    };
    for (int i = 0; i < 4; ++i)
    {
        auto& parameter = param (*p, i);
        EXPECT_EQ (parameter.getName (64), cases[i].name);
        EXPECT_TRUE (parameter.isAutomatable()) << cases[i].name;

        // LV2 carries no value texts: its hosts show the port's number.
        if (isVst3())
        {
            EXPECT_EQ (parameter.getText (parameter.getDefaultValue(), 64), cases[i].defaultText) << cases[i].name;
            parameter.setValueNotifyingHost (parameter.getValueForText (cases[i].typed));
            EXPECT_EQ (parameter.getCurrentValueAsText(), cases[i].textAfterTyping) << cases[i].name;
        }
    }
}

TEST_P (Hosted, AcceptsOnlyMatchingMonoOrStereo)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (p->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (p->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (p->checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (p->checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
    if (isVst3()) // an LV2 bundle publishes one fixed port layout
        EXPECT_TRUE (p->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
}

TEST_P (Hosted, ProcessesExactlyLikeTheReferenceModel)
{
    for (double sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int blockSize : { 1, 64, 512, 4096 })
        {
            auto p = load (sampleRate, blockSize);
            ASSERT_NE (p, nullptr);
            p->prepareToPlay (sampleRate, blockSize);

            // Values every parameter can hold exactly: typed as a user would through VST3, as port
            // values through LV2 (whose ports carry the parameters' own units).
            const std::pair<const char*, const char*> vst3Text[] = { { "2500", "2500" }, { "2.5", "0.2" }, { "70", "0.7" }, { "-6", "0.5" } };
            for (int index = 0; index < 4; ++index)
            {
                auto& parameter = param (*p, index);
                parameter.setValueNotifyingHost (parameter.getValueForText (isVst3() ? vst3Text[index].first : vst3Text[index].second));
            }
            const RawParameters raw { 2500.0f, 0.2f, 0.7f, 0.5f };

            ReferenceSignalPath model;
            model.prepare (sampleRate, { 1000.0f, 0.5f, 1.0f, 0.5f }); // the defaults, then a ramp to the settings
            juce::Random random (7);
            const int total = juce::jmax (blockSize * 4, 9600);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            std::vector<std::vector<float>> expected (2, std::vector<float> ((size_t) blockSize));

            for (int start = 0; start + blockSize <= total; start += blockSize)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        expected[(size_t) c][(size_t) i] = 0.5f * (random.nextFloat() * 2.0f - 1.0f);
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, expected[(size_t) c].data(), blockSize);

                p->processBlock (buffer, midi);
                model.process (expected, blockSize, raw);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float out = buffer.getSample (c, i);
                        ASSERT_TRUE (std::isfinite (out) && (out == 0.0f || std::abs (out) >= std::numeric_limits<float>::min()));
                        ASSERT_EQ (bitsOf (out), bitsOf (expected[(size_t) c][(size_t) i]))
                            << GetParam().name << " " << sampleRate << " Hz, block " << blockSize << ", sample " << start + i;
                    }
            }
            p->releaseResources();
        }
    }
}

namespace
{
/** Finite and free of subnormals: what a host may expect of every output sample. */
bool clean (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float s = buffer.getSample (c, i);
            if (! std::isfinite (s) || (s != 0.0f && std::abs (s) < std::numeric_limits<float>::min()))
                return false;
        }
    return true;
}

void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
}
} // namespace

TEST_P (Hosted, AutomationFromAnotherThreadWhileProcessing)
{
    auto p = load (48000.0, 512);
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 512);

    std::atomic<bool> stop { false };
    std::thread automation ([&] {
        juce::Random random (11);
        while (! stop)
            for (int i = 0; i < 4; ++i)
                param (*p, i).setValueNotifyingHost (random.nextFloat());
    });

    juce::Random random (12);
    juce::AudioBuffer<float> storage (2, 512);
    juce::MidiBuffer midi;
    bool allClean = true;
    const auto end = juce::Time::getMillisecondCounter() + 500;
    while (juce::Time::getMillisecondCounter() < end)
    {
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, 1 + random.nextInt (512));
        fillWithNoise (block, random);
        p->processBlock (block, midi);
        allClean = allClean && clean (block);
    }
    stop = true;
    automation.join();
    EXPECT_TRUE (allClean);
}

TEST_P (Hosted, ReleaseAndReprepareManyTimes)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    juce::Random random (13);
    juce::MidiBuffer midi;
    const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0, 22050.0 };
    const int sizes[] = { 1, 64, 512, 4096, 100 };

    for (int round = 0; round < 25; ++round)
    {
        const double rate = rates[round % 5];
        const int size = sizes[(round * 3) % 5];
        p->setRateAndBufferSizeDetails (rate, size);
        p->prepareToPlay (rate, size);
        juce::AudioBuffer<float> storage (2, size);
        for (int block = 0; block < 8; ++block)
        {
            juce::AudioBuffer<float> view (storage.getArrayOfWritePointers(), 2, block == 0 ? size : 1 + random.nextInt (size));
            fillWithNoise (view, random);
            p->processBlock (view, midi);
            ASSERT_TRUE (clean (view)) << rate << " Hz, block " << size;
        }
        p->releaseResources();
    }
}

TEST_P (Hosted, StateSurvivesARoundTripByteForByte)
{
    // Parameter changes reach an LV2 plug-in with the next run, so both instances process a block as
    // they would in a host.
    auto runOneBlock = [] (juce::AudioPluginInstance& p) {
        p.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    };

    auto a = load();
    ASSERT_NE (a, nullptr);
    for (int i = 0; i < 4; ++i)
        param (*a, i).setValueNotifyingHost (0.3f + 0.1f * (float) i);
    runOneBlock (*a);

    juce::MemoryBlock saved;
    a->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    auto b = load();
    ASSERT_NE (b, nullptr);
    b->setStateInformation (saved.getData(), (int) saved.getSize());
    runOneBlock (*b);
    for (int i = 0; i < 4; ++i)
    {
        if (isVst3())
            EXPECT_EQ (param (*b, i).getCurrentValueAsText(), param (*a, i).getCurrentValueAsText()) << i;
        else // the LV2 port shows what the host wrote; the restored value is snapped to the interval
            EXPECT_NEAR (param (*b, i).getValue(), param (*a, i).getValue(), 0.012f) << i;
    }

    juce::MemoryBlock again;
    b->getStateInformation (again);
    EXPECT_EQ (again, saved);
}

TEST_P (Hosted, EditorOpensAndClosesRepeatedly)
{
    if (! isVst3())
        GTEST_SKIP() << "JUCE 7.0.5's LV2 UI hosting dies on an X error (BadAtom) without a window manager";

    auto p = load();
    ASSERT_NE (p, nullptr);
    ASSERT_TRUE (p->hasEditor());
    p->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int i = 0; i < 5; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 440);
        EXPECT_EQ (editor->getHeight(), 560);
        param (*p, 0).setValueNotifyingHost ((float) i / 5.0f);
        buffer.clear();
        p->processBlock (buffer, midi);
        p->editorBeingDeleted (editor.get());
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, Hosted, ::testing::ValuesIn (formats),
                          [] (const auto& info) { return std::string (info.param.name); });

int main (int argc, char** argv)
{
    // A home of its own, so that copies installed in ~/.vst3 or ~/.lv2 cannot stand in for the build.
    const auto home = juce::File::createTempFile ("sorvel-host-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
