#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Audio-file calls that differ between JUCE 7 and JUCE 8 (a sibling of JuceCompatGui.h). */
namespace sorvel::compat
{
/** A writer for the stream; on success the writer owns the stream and `stream` is left empty, on
    failure the stream stays with the caller. */
inline std::unique_ptr<juce::AudioFormatWriter> createWriter (juce::AudioFormat& format, std::unique_ptr<juce::OutputStream>& stream,
                                                              double sampleRate, int numChannels, int bitsPerSample)
{
#if JUCE_VERSION >= 0x080009
    // 8.0.9 replaced the raw-pointer overload with options and an owning stream.
    return format.createWriterFor (stream, juce::AudioFormatWriterOptions {}
                                               .withSampleRate (sampleRate)
                                               .withNumChannels (numChannels)
                                               .withBitsPerSample (bitsPerSample));
#else
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                                             bitsPerSample, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    return writer;
#endif
}
} // namespace sorvel::compat
