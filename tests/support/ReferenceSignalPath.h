#pragma once

// A deliberately plain model of the plug-in's signal path, written straight from its description and
// kept free of any production code: per sample, per channel, every step spelled out. The processor may
// be optimised however it likes; its output must stay bit-identical to this.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <vector>

namespace sorvel::test
{
struct RawParameters
{
    float cutoff = 1000.0f, resonance = 0.5f, mix = 1.0f, output = 0.5f;
};

class ReferenceSignalPath
{
public:
    void prepare (double sampleRate, const RawParameters& p)
    {
        for (auto* s : { &cutoff, &resonance, &mix, &gain })
            s->reset (sampleRate, 0.05);

        cutoff.setCurrentAndTargetValue (p.cutoff);
        resonance.setCurrentAndTargetValue (p.resonance);
        mix.setCurrentAndTargetValue (p.mix);
        gain.setCurrentAndTargetValue (p.output);

        for (auto& s : sections)
        {
            s.sampleRate = (float) sampleRate;
            s.y1 = 0.0f;
            s.y2 = 0.0f;
        }
    }

    /** channels[c][i] is processed in place; every channel is an input channel. */
    void process (std::vector<std::vector<float>>& channels, int numSamples, const RawParameters& p)
    {
        cutoff.setTargetValue (p.cutoff);
        resonance.setTargetValue (p.resonance);
        mix.setTargetValue (p.mix);
        gain.setTargetValue (p.output);

        const auto dry = channels;

        for (int i = 0; i < numSamples; ++i)
        {
            const float cutoffNow = cutoff.getNextValue();
            const float resonanceNow = resonance.getNextValue();
            const float mixNow = mix.getNextValue();
            const float gainNow = gain.getNextValue();

            for (size_t c = 0; c < channels.size(); ++c)
            {
                Section& s = sections[c];

                float fc = cutoffNow;
                if (fc > 0.49f * s.sampleRate)
                    fc = 0.49f * s.sampleRate;
                if (fc < 7.5e-5f * s.sampleRate) // where single precision still gives a stable design
                    fc = 7.5e-5f * s.sampleRate;

                const float w = fc * 6.2831855f / s.sampleRate;
                const float sn = std::sin (w);
                const float cs = std::cos (w);
                const float alpha = s.resonance * sn;
                const float a0 = 1.0f + alpha;
                s.b1 = (1.0f - cs) / a0;
                s.b0 = ((1.0f - cs) * 0.5f) / a0;
                s.b2 = s.b0;
                s.a1 = (-2.0f * cs) / a0;
                s.a2 = (1.0f - alpha) / a0;
                s.resonance = resonanceNow;

                const float x = channels[c][(size_t) i];
                float y = s.b0 * x;
                y = y + s.b1 * s.x1;
                y = y + s.b2 * s.x2;
                y = y - s.a1 * s.y1;
                y = y - s.a2 * s.y2;
                s.x2 = s.x1;
                s.x1 = x;
                s.y2 = s.y1;
                s.y1 = y;

                const float d = dry[c][(size_t) i];
                channels[c][(size_t) i] = (y * mixNow + d * (1.0f - mixNow)) * gainNow;
            }
        }
    }

private:
    struct Section
    {
        float sampleRate = 44100.0f;
        float resonance = 0.70710677f;
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    std::array<Section, 2> sections {};
    juce::SmoothedValue<float> cutoff, resonance, mix, gain;
};
} // namespace sorvel::test
