// The built plug-in bundles, loaded the way a host loads them (JUCE's VST3 and LV2 hosting), checked
// against what the plug-in promises: identity, buses, parameters, audio, state and editor.

#include "BareXServer.h"
#include "HostAudioThread.h"
#include "HostedFormats.h"
#include "HostedPlugin.h"
#include "LoadedClap.h"
#include "ReferenceSignalPath.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <cmath>
#include <string>
#include <thread>
#include <vector>


using namespace sorvel::test;

TEST_P (Hosted, PublishesItsIdentity)
{
    const auto& d = *types[0];
    const bool legacy = juce::String (GetParam().identifier) == SORVEL_LV2_LEGACY_URI;
    EXPECT_EQ (d.name, legacy ? "Sorvel (1.1 projects)" : "Sorvel");
    EXPECT_EQ (d.manufacturerName, "quillane");
    if (isVst3()) // JUCE's LV2 hosting reads no version from the bundle
        EXPECT_EQ (d.version, SORVEL_VERSION);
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

TEST_P (Hosted, ExposesTheFourParametersWithTheirRangesAndDefaults)
{
    auto p = load();
    ASSERT_NE (p, nullptr);

    // What a host reads at both ends and at the default. VST3 shows the plug-in's own texts; JUCE's
    // LV2 hosting shows the port values on a linear travel (so the cutoff's default sits low on it):
    // the control ports in the units the editor shows (Hz, Q, percent, dB; whole hertz and percent
    // are steps), 1.1's patch properties in the parameters' own.
    struct Ends { float defaultValue; const char* ends[2]; bool discrete = false; };
    struct Case { const char* id; const char* name; Ends vst3, lv2Ports, lv2Properties; };
    const Case cases[] = {
        { "cutoff", "Cutoff", { 0.404752f, { "20 Hz", "20.0 kHz" } }, { 980.0f / 19980.0f, { "20", "20000" }, true },
          { 980.0f / 19980.0f, { "20", "20000" } } },
        { "resonance", "Resonance", { 0.4f / 0.89f, { "5.00", "0.51" } }, { (1.0f - 0.5f / 0.99f) / (5.0f - 0.5f / 0.99f), { "0.50505", "5" } },
          { 0.4f / 0.89f, { "0.1", "0.99" } } },
        { "wetDry", "Mix", { 1.0f, { "0%", "100%" } }, { 1.0f, { "0", "100" }, true }, { 1.0f, { "0", "1" } } },
        { "output", "Output", { 0.5f, { "-inf dB", "0.0 dB" } }, { 1.0f - 6.0206f / 40.1f, { "-40.1", "0" } }, { 0.5f, { "0", "1" } } },
    };
    const bool legacy = juce::String (GetParam().identifier) == SORVEL_LV2_LEGACY_URI;

    std::vector<juce::String> ownIds;
    for (auto* parameter : p->getParameters())
        if (parameter->getName (64) != "Bypass")
            ownIds.push_back (dynamic_cast<juce::HostedAudioProcessorParameter&> (*parameter).getParameterID());
    ASSERT_EQ (ownIds.size(), 4u);
    // JUCE's LV2 hosting sorts patch properties by URI; VST3 parameters and LV2 ports come in the
    // plug-in's order.
    if (juce::String (GetParam().identifier) != SORVEL_LV2_LEGACY_URI)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (ownIds[(size_t) i], GetParam().hostedParameterId (cases[i].id));

    for (int i = 0; i < 4; ++i)
    {
        const auto& c = cases[i];
        auto& parameter = param (*p, i);
        const auto& expected = isVst3() ? c.vst3 : (legacy ? c.lv2Properties : c.lv2Ports);
        EXPECT_TRUE (parameter.isAutomatable()) << c.name;
        EXPECT_EQ (parameter.isDiscrete(), expected.discrete) << c.name;
        const auto id = dynamic_cast<juce::HostedAudioProcessorParameter&> (parameter).getParameterID();
        EXPECT_EQ (id, GetParam().hostedParameterId (c.id)) << c.name;
        EXPECT_NEAR (parameter.getDefaultValue(), expected.defaultValue, 1.0e-5f) << c.name;
        EXPECT_EQ (parameter.getText (0.0f, 64), expected.ends[0]) << c.name;
        EXPECT_EQ (parameter.getText (1.0f, 64), expected.ends[1]) << c.name;
    }
}

TEST_P (Hosted, TurnsTypedTextIntoValuesThroughTheHost)
{
    auto p = load();
    ASSERT_NE (p, nullptr);

    // Typed into the host's field, then read back as the host shows it: VST3 in the plug-in's texts,
    // the LV2's ports and 1.1's properties as numbers in their units.
    struct Case { int index; const char* typed; const char* vst3Shows; const char* portShows; const char* propertyShows; };
    const Case cases[] = {
        { 0, "999", "999 Hz", "999", "999" },          { 0, "1000", "1.00 kHz", "1000", "1000" },
        { 0, "9994", "9.99 kHz", "9994", "9994" },     { 0, "9995", "10.0 kHz", "9995", "9995" },
        { 0, "20k", "20.0 kHz", nullptr, nullptr },    { 0, "50 kHz", "20.0 kHz", nullptr, nullptr },
        { 0, "abc", "20 Hz", nullptr, nullptr },       { 0, "2.5k", "2.50 kHz", nullptr, nullptr },
        { 1, "10", "5.00", "5", nullptr },             { 1, "0", "0.51", "0.50505", nullptr },
        { 1, "2", "2.00", "2", nullptr },              { 1, "0.25", nullptr, "0.50505", "0.25" },
        { 2, "150", "100%", "100", nullptr },          { 2, "25", "25%", "25", nullptr },
        { 2, "0.25", nullptr, nullptr, "0.25" },       { 3, "-inf", "-inf dB", nullptr, nullptr },
        { 3, "inf", "-inf dB", nullptr, nullptr },     { 3, "-100", "-inf dB", "-40.1", nullptr },
        { 3, "-6", "-6.0 dB", "-6", nullptr },         { 3, "+6", "0.0 dB", "0", nullptr },
        { 3, "-40", "-40.0 dB", "-40", nullptr },      { 3, "0.5", nullptr, nullptr, "0.5" },
    };
    const bool legacy = juce::String (GetParam().identifier) == SORVEL_LV2_LEGACY_URI;
    for (const auto& c : cases)
    {
        const char* expected = isVst3() ? c.vst3Shows : (legacy ? c.propertyShows : c.portShows);
        if (expected == nullptr)
            continue;
        auto& parameter = param (*p, c.index);
        parameter.setValueNotifyingHost (parameter.getValueForText (c.typed));
        EXPECT_EQ (parameter.getCurrentValueAsText(), expected) << parameter.getName (64) << " typed " << c.typed;
    }
}

TEST_P (Hosted, AcceptsOnlyMatchingMonoOrStereo)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    p->releaseResources(); // hosts ask about layouts, and change them, while the plug-in is released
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
    if (! isVst3()) // an LV2 bundle publishes one fixed port layout
    {
        EXPECT_FALSE (p->checkBusesLayoutSupported (layout (Set::disabled(), Set::stereo())));
        return;
    }

    EXPECT_TRUE (p->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));

    // VST3 lets a host switch any bus off whatever the plug-in's layouts, and JUCE's wrapper accepts
    // it, keeping the last stereo arrangement. The plug-in must then still process safely.
    ASSERT_TRUE (p->setBusesLayout (layout (Set::disabled(), Set::stereo())));
    p->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::Random random (5);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        fillWithNoise (buffer, random);
        p->processBlock (buffer, midi);
        ASSERT_TRUE (clean (buffer));
    }
}

TEST_P (Hosted, ProcessesExactlyLikeTheReferenceModel)
{
    constexpr int varying = 0; // block sizes drawn at random up to 512
    for (double sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int blockSize : { 1, 64, 512, 4096, varying })
        {
            const int maxBlock = blockSize == varying ? 512 : blockSize;
            auto p = load (sampleRate, maxBlock);
            ASSERT_NE (p, nullptr);
            p->prepareToPlay (sampleRate, maxBlock);
            applySettings (*p);

            ReferenceSignalPath model;
            model.prepare (sampleRate, {}); // the defaults, then a ramp to the settings
            juce::Random random (7);
            const int total = juce::jmax (maxBlock * 4, 9600);
            juce::AudioBuffer<float> storage (2, maxBlock);
            juce::MidiBuffer midi;
            std::vector<std::vector<float>> expected (2, std::vector<float> ((size_t) maxBlock));

            for (int start = 0; start < total;)
            {
                const int n = blockSize == varying ? 1 + random.nextInt (maxBlock) : blockSize;
                juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), 2, n);
                for (auto& channel : expected)
                {
                    channel.resize ((size_t) n);
                    for (auto& sample : channel)
                        sample = 0.5f * (random.nextFloat() * 2.0f - 1.0f);
                }
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, expected[(size_t) c].data(), n);

                p->processBlock (buffer, midi);
                model.process (expected, n, settings);

                ASSERT_TRUE (clean (buffer));
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (bitsOf (buffer.getSample (c, i)), bitsOf (expected[(size_t) c][(size_t) i]))
                            << GetParam().label << " " << sampleRate << " Hz, block " << n << ", sample " << start + i;
                start += n;
            }
            p->releaseResources();
        }
    }
}

// What a careless host can send through a format wrapper: a sample rate of 0, below 0 or not a
// number, normalised values outside 0..1 or not finite, and huge blocks. The output stays finite
// throughout.
TEST_P (Hosted, OutputStaysFiniteWhateverTheHostSends)
{
    auto p = load (48000.0, 512);
    ASSERT_NE (p, nullptr);
    juce::Random random (17);
    juce::MidiBuffer midi;
    auto processBlocks = [&] (int blockSize, const char* after) {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int block = 0; block < 4; ++block)
        {
            fillWithNoise (buffer, random);
            p->processBlock (buffer, midi);
            ASSERT_TRUE (clean (buffer)) << GetParam().label << " after " << after;
        }
    };

    p->prepareToPlay (48000.0, 512);
    processBlocks (512, "a valid prepare");

    for (double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        p->releaseResources();
        p->setRateAndBufferSizeDetails (rate, 512);
        p->prepareToPlay (rate, 512);
        processBlocks (512, (juce::String ("a prepare at ") + juce::String (rate)).toRawUTF8());
    }

    p->releaseResources();
    p->setRateAndBufferSizeDetails (48000.0, 512);
    p->prepareToPlay (48000.0, 512);
    for (float value : { -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1.0e30f })
    {
        for (int i = 0; i < 4; ++i)
            param (*p, i).setValueNotifyingHost (value);
        processBlocks (512, (juce::String ("normalised values of ") + juce::String (value)).toRawUTF8());
    }

    // A huge block, announced as such.
    p->releaseResources();
    p->setRateAndBufferSizeDetails (48000.0, 65536);
    p->prepareToPlay (48000.0, 65536);
    processBlocks (65536, "a block of 65536 samples");

    // Larger than announced: VST3 forbids it (a host never exceeds maxSamplesPerBlock) and JUCE 7.0.5's
    // VST3 wrapper copies the block into buffers of the announced size before the plug-in sees it, so
    // only LV2 is asked.
    if (! isVst3())
    {
        p->releaseResources();
        p->prepareToPlay (48000.0, 512);
        processBlocks (16384, "a block 32 times the announced size");
    }
}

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

TEST_P (Hosted, RestoresStateWhileProcessing)
{
    auto source = load();
    ASSERT_NE (source, nullptr);
    juce::MemoryBlock defaults, changed;
    source->getStateInformation (defaults);
    applySettings (*source);
    runOneBlock (*source);
    source->getStateInformation (changed);
    ASSERT_NE (defaults, changed);

    auto p = load (48000.0, 128);
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 128);
    AudioThread audio (*p, 128, 31);
    for (int i = 0; i < 200; ++i)
    {
        const auto& state = i % 2 == 0 ? changed : defaults;
        p->setStateInformation (state.getData(), (int) state.getSize());
    }
    p->setStateInformation (changed.getData(), (int) changed.getSize());
    EXPECT_TRUE (audio.stop());

    runOneBlock (*p);
    juce::MemoryBlock after;
    p->getStateInformation (after);
    EXPECT_EQ (after, changed);
}

// The VST3 and 1.1's LV2 plug-in carry the plug-in's own state, the same bytes for the same settings;
// the LV2 plug-in with control ports leaves the settings to its ports, which the host saves in the
// editor's units, and keeps only the editor's width in its state.
TEST (BothFormats, KeepTheSameSettingsInTheirStates)
{
    std::map<std::string, juce::MemoryBlock> hostStates;
    for (const auto& format : formats)
    {
        HostedPlugin hosted (format);
        auto p = hosted.load();
        ASSERT_NE (p, nullptr);
        hosted.applySettings (*p);
        runOneBlock (*p);
        p->getStateInformation (hostStates[format.label]);
    }

    const auto vst3 = ownStateFromVst3 (hostStates["VST3"]);
    ASSERT_GT (vst3.getSize(), 8u);

    // The CLAP, loaded through clap_entry (JUCE hosts no CLAP), given the same settings in its units,
    // saves the VST3's own bytes.
    {
        LoadedClap clap;
        TestHost host;
        Plugin plugin (clap, host);
        ASSERT_TRUE (plugin);
        const auto& s = HostedPlugin::settings;
        plugin.set ({ { 1, s.cutoff }, { 2, 0.5 / s.resonance }, { 3, 100.0 * s.mix }, { 4, 20.0 * std::log10 (s.output) } });
        const auto bytes = plugin.save();
        EXPECT_EQ (vst3, juce::MemoryBlock (bytes.data(), bytes.size()));
    }

    const auto xml = juce::AudioProcessor::getXmlFromBinary (vst3.getData(), (int) vst3.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "cutoff")->getStringAttribute ("value"), "2500.0");
    EXPECT_EQ (xml->getChildByAttribute ("id", "wetDry")->getStringAttribute ("value"), "0.699999988079071");
#if defined(SORVEL_LV2_BUNDLE)
    EXPECT_EQ (vst3, ownStateFromLv2 (hostStates["LV2_1_1"]));

    const auto& lv2 = hostStates["LV2"];
    EXPECT_EQ (ownStateFromLv2 (lv2).getSize(), 0u) << "no second copy of the settings beside the ports";
    const std::pair<const char*, float> ports[] = { { "cutoff", 2500.0f }, { "resonance", 2.5f }, { "wetDry", 70.0f }, { "output", -6.0206f } };
    for (const auto& [symbol, value] : ports)
        EXPECT_NEAR (portValueFromLv2 (lv2, symbol), value, 1.0e-3f) << symbol;
    EXPECT_TRUE (lv2.toString().contains (juce::String ("<") + SORVEL_LV2_URI + "#editorWidth>")) << lv2.toString();
#endif
}

#if defined(SORVEL_LV2_BUNDLE)
// A project saved with 1.1 names 1.1's plug-in and holds the state 1.1 saved; the fixture is such a
// state, saved by JUCE's LV2 hosting (through lilv, as Ardour saves a session's plug-in state) from
// 1.1.0's LV2 bundle with the settings below.
TEST (Lv2, ProjectsSavedWith11OpenWithTheirSettings)
{
    const auto saved = juce::File (SORVEL_LV2_STATE_1_1).loadFileAsString();
    ASSERT_TRUE (saved.contains (juce::String ("lv2:appliesTo <") + SORVEL_LV2_LEGACY_URI + ">"));
    const RawParameters settings { 2500.0f, 0.2f, 0.7f, 0.25f };

    HostedPlugin hosted (formats[2]);
    auto p = hosted.load (48000.0, 512);
    ASSERT_NE (p, nullptr);
    p->setStateInformation (saved.toRawUTF8(), (int) saved.getNumBytesAsUTF8());

    // It sounds as saved: from the defaults it was loaded with, gliding to the saved settings.
    ReferenceSignalPath model;
    model.prepare (48000.0, {});
    juce::Random random (3);
    juce::MidiBuffer midi;
    std::vector<std::vector<float>> expected (2, std::vector<float> (512));
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, expected[(size_t) c][(size_t) i] = random.nextFloat() - 0.5f);
        p->processBlock (buffer, midi);
        model.process (expected, 512, settings);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (bitsOf (buffer.getSample (c, i)), bitsOf (expected[(size_t) c][(size_t) i])) << "block " << block;
    }

    // The host shows the saved values (the plug-in announces them after a restore), and saving again
    // keeps them.
    const char* shown[] = { "2500", "0.2", "0.7", "0.25" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (HostedPlugin::param (*p, i).getCurrentValueAsText(), shown[i]);
    juce::MemoryBlock again;
    p->getStateInformation (again);
    const auto own = ownStateFromLv2 (again);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "cutoff")->getStringAttribute ("value"), "2500.0");
    EXPECT_EQ (xml->getChildByAttribute ("id", "output")->getStringAttribute ("value"), "0.25");
}
#endif

INSTANTIATE_TEST_SUITE_P (Formats, Hosted, ::testing::ValuesIn (formats),
                          [] (const auto& info) { return std::string (info.param.label); });
