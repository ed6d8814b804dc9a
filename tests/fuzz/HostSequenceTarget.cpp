#include "HostSequenceTarget.h"

#include "PluginProcessor.h"
#include "StateBlobs.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

namespace sorvel::test
{
namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// What hosts have been seen to announce, and what they should never announce but might.
constexpr std::array<double, 16> sampleRates { 1.0, 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0,
                                               0.0, -48000.0, (double) nan, (double) inf, -(double) inf, 4.9e-324,
                                               22050.0, 1.0e12 };
constexpr std::array<int, 7> blockSizes { 0, 1, 7, 64, 512, 4096, 65536 };
// Normalised values as wrappers pass them on: the legal ones, and what a careless host sends.
constexpr std::array<float, 12> normalisedValues { 0.0f, 1.0f, 0.5f, -0.25f, 1.5f, nan, inf, -inf, 1.0e-40f, 0.99999994f, 1.0e30f, -1.0e30f };
// Loaded state values in real units, extremes included.
constexpr std::array<const char*, 12> stateValues { "1000", "0.5", "-1e30", "1e30", "1e300", "nan", "inf", "-inf",
                                                    "", "abc", "1e-45", "20000" };

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "host sequence check failed: %s\n", what);
    std::abort();
}

void initialiseJuceOnce()
{
    static const bool initialised = [] {
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            juce::initialiseJuce_GUI();
        return true;
    }();
    juce::ignoreUnused (initialised);
}

class Program
{
public:
    Program (const std::uint8_t* d, std::size_t n) : data (d), size (n) {}

    bool done() const { return position >= size; }

    std::uint8_t byte() { return position < size ? data[position++] : 0; }

    int number (int limit) // 0 .. limit - 1, from two bytes
    {
        const int high = byte();
        return (high << 8 | byte()) % limit;
    }

    template <typename Table>
    auto pick (const Table& table) { return table[(size_t) byte() % table.size()]; }

    juce::MemoryBlock bytes (int count)
    {
        juce::MemoryBlock block;
        for (int i = 0; i < count && ! done(); ++i)
            block.append (data + position++, 1);
        return block;
    }

private:
    const std::uint8_t* data;
    std::size_t size, position = 0;
};

juce::MemoryBlock save (LowPassAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void checkParametersInRange (LowPassAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = static_cast<juce::RangedAudioParameter*> (parameter);
        const auto& range = ranged->getNormalisableRange();
        const float raw = p.parameterState.getRawParameterValue (ranged->getParameterID())->load();
        const float held = ranged->convertFrom0to1 (ranged->getValue());
        for (float value : { raw, held })
            if (! (value >= range.start && value <= range.end))
                fail ("a parameter left its range");
    }
}

void checkSaveSurvivesAFreshInstance (LowPassAudioProcessor& p)
{
    const auto saved = save (p);
    LowPassAudioProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    if (save (fresh) != saved)
    {
        std::fprintf (stderr, "saved:    %s\nrestored: %s\n", xmlTextOf (saved).toRawUTF8(), xmlTextOf (save (fresh)).toRawUTF8());
        fail ("a fresh instance restored a state differently");
    }
}

// A well-formed state whose values come from the program: missing, repeated, extreme or not numbers.
juce::MemoryBlock stateFrom (Program& program)
{
    juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters editorWidth=\"");
    xml << (program.number (3000) - 500) << "\">";
    for (const char* id : { "cutoff", "resonance", "wetDry", "output" })
    {
        const int shape = program.byte() % 6;
        if (shape == 0)
            continue; // missing child
        const juce::String value = program.pick (stateValues);
        if (shape == 1)
            xml << "<PARAM id=\"" << id << "\"/>"; // no value
        else if (shape == 2)
            xml << "<PARAM id=\"" << id << "\" value=\"" << value << "\" value=\"" << program.pick (stateValues) << "\"/>";
        else if (shape == 3)
            xml << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/><PARAM id=\"" << id << "\" value=\""
                << program.pick (stateValues) << "\"/>";
        else
            xml << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/>";
    }
    xml << "<PARAM id=\"unknown\" value=\"3\"/></Parameters>";
    return stateBlob (xml);
}

struct Signal
{
    bool finite = true, withinUnity = true;
};

Signal fillInput (Program& program, juce::AudioBuffer<float>& buffer)
{
    const int kind = program.byte() % 7;
    juce::Random random (program.byte());
    Signal signal;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            switch (kind)
            {
                case 0: samples[i] = 0.0f; break;
                case 1: samples[i] = random.nextFloat() * 2.0f - 1.0f; break;
                case 2: samples[i] = (i & 1) != 0 ? 1.0e30f : -1.0e30f; break;
                case 3: samples[i] = (random.nextFloat() * 2.0f - 1.0f) * 1.0e-39f; break; // denormals
                case 4: samples[i] = (i & 16) != 0 ? 1.0f : -1.0f; break;
                default: samples[i] = random.nextFloat() - 0.5f; break;
            }
        }
    }
    signal.withinUnity = kind != 2;
    if (kind >= 5 && buffer.getNumSamples() > 0) // one non-finite sample in one channel
    {
        buffer.setSample (random.nextInt (buffer.getNumChannels()), random.nextInt (buffer.getNumSamples()), kind == 5 ? nan : -inf);
        signal.finite = false;
    }
    return signal;
}

void checkOutput (const juce::AudioBuffer<float>& buffer, Signal input)
{
    if (! input.finite)
        return;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float s = buffer.getSample (c, i);
            const bool bad = ! std::isfinite (s) || (input.withinUnity && ! (std::abs (s) <= 1.0e6f));
            if (bad)
            {
                std::fprintf (stderr, "channel %d sample %d of %d: %g\n", c, i, buffer.getNumSamples(), (double) s);
                fail (std::isfinite (s) ? "output beyond the bound for input within +-1" : "non-finite output for finite input");
            }
        }
}

void setLayout (LowPassAudioProcessor& p, bool mono)
{
    const auto set = mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    p.setBusesLayout (layout);
}
} // namespace

void runHostSequence (const std::uint8_t* data, std::size_t size)
{
    initialiseJuceOnce();
    Program program (data, size);
    LowPassAudioProcessor p;
    juce::MidiBuffer midi;
    double lastRate = 44100.0;
    int lastBlock = 512;
    // Huge input decays through the filter's history for a long time, so outputs are only held to the
    // bound while no input ever went beyond +-1.
    bool onlyUnityInputSoFar = true;

    for (int step = 0; step < 64 && ! program.done(); ++step)
    {
        const int kind = program.byte() % 10;
        switch (kind)
        {
            case 0: // prepare
            {
                lastRate = program.pick (sampleRates);
                lastBlock = program.pick (blockSizes);
                p.setRateAndBufferSizeDetails (lastRate, lastBlock);
                p.prepareToPlay (lastRate, lastBlock);
                break;
            }
            case 1:
            case 2: // process (2: bypassed, as JUCE's VST3 and AU wrappers call it while their bypass is
                    // on), then a block of finite input that must come out finite again
            {
                const bool bypassed = kind == 2;
                const auto process = [&] (juce::AudioBuffer<float>& b) {
                    bypassed ? p.processBlockBypassed (b, midi) : p.processBlock (b, midi);
                };
                const int channels = 1 + program.byte() % 3;
                juce::AudioBuffer<float> buffer (channels, program.number (9000));
                auto input = fillInput (program, buffer);
                onlyUnityInputSoFar = onlyUnityInputSoFar && input.withinUnity;
                input.withinUnity = onlyUnityInputSoFar;
                process (buffer);
                checkOutput (buffer, input);

                juce::AudioBuffer<float> after (channels, 64);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < 64; ++i)
                        after.setSample (c, i, (i % 8) < 4 ? 0.5f : -0.5f);
                process (after);
                checkOutput (after, { true, onlyUnityInputSoFar });
                break;
            }
            case 3: // a parameter as a format wrapper sets it
            {
                auto* parameter = p.getParameters()[program.byte() % 4];
                const float value = (program.byte() & 1) != 0 ? program.pick (normalisedValues) : (float) program.number (10001) / 10000.0f;
                switch (program.byte() % 4)
                {
                    case 0: parameter->setValue (value); break;
                    case 1: parameter->setValue (value); parameter->sendValueChangedMessageToListeners (value); break;
                    case 2: parameter->setValueNotifyingHost (value); break;
                    default:
                        parameter->beginChangeGesture();
                        parameter->setValueNotifyingHost (value);
                        parameter->endChangeGesture();
                        break;
                }
                break;
            }
            case 4: // restore raw bytes
            {
                const auto blob = program.bytes (program.byte());
                p.setStateInformation (blob.getData(), (int) blob.getSize());
                break;
            }
            case 5:
            {
                const auto blob = stateFrom (program);
                p.setStateInformation (blob.getData(), (int) blob.getSize());
                break;
            }
            case 6:
                checkSaveSurvivesAFreshInstance (p);
                break;
            case 7: // layout change, then prepare as hosts do after one
                p.releaseResources();
                setLayout (p, (program.byte() & 1) != 0);
                p.prepareToPlay (lastRate, lastBlock);
                break;
            case 8:
                p.releaseResources();
                break;
            default:
                p.editorWidth = program.number (3000) - 500;
                break;
        }
        checkParametersInRange (p);
    }
    checkSaveSurvivesAFreshInstance (p);
}
} // namespace sorvel::test
