/*
 * Renders audio offline through the plug-in's own processor. parseArguments fills a RenderJob in
 * which parameter values are still text; runJob loads the input or generates a test signal, lets
 * the processor's parameters interpret that text, processes the buffer in place block by block and
 * writes the result. Errors travel as strings: an empty one means success, and the first that is
 * not empty ends the work. The output file is not touched until all the audio has been processed.
 */
#include "RenderJob.h"

#include "Parameters.h"
#include "PluginProcessor.h"

#include "compat/JuceCompatAudioFormats.h"

#include <ostream>

namespace sorvel::render
{
namespace
{
struct Option
{
    const char* flag;
    const ParameterSpec& parameter;
};

// The one place that ties a flag to a parameter; parseArguments looks flags up here and stores the
// value under the parameter's id.
const Option parameterOptions[] = {
    { "--cutoff", parameters::cutoff },
    { "--resonance", parameters::resonance },
    { "--mix", parameters::mix },
    { "--output", parameters::output },
};

constexpr double demoSampleRate = 48000.0;

// The same acceptance rule as the editor's value fields: something that can be read as a number.
bool looksLikeAValue (const juce::String& text)
{
    // Also catches a forgotten value: in "--cutoff --mix 50%" the text after --cutoff has no digit
    // and no "inf", so it is refused. Ranges are not checked here.
    return text.containsAnyOf ("0123456789") || text.containsIgnoreCase ("inf");
}

/** Two seconds of white noise, then a two-second logarithmic sweep from 20 Hz to 20 kHz. */
juce::AudioBuffer<float> demoSignal()
{
    // 96000 samples for each half, 192000 in all.
    const int half = (int) (2.0 * demoSampleRate);
    juce::AudioBuffer<float> buffer (2, 2 * half);
    // The fixed seed gives the same noise on every run, so renders can be compared.
    juce::Random random (2024);

    // Each channel draws its own numbers, so left and right differ. Samples lie between -0.25 and
    // 0.25.
    for (int i = 0; i < half; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, 0.25f * (random.nextFloat() * 2.0f - 1.0f));

    // The phase is summed sample by sample because the frequency keeps changing; multiplying the
    // current frequency by the time would give the wrong pitch.
    double phase = 0.0;
    for (int i = 0; i < half; ++i)
    {
        // Equal times cover equal ratios: 20 Hz at the start, about 632 Hz halfway, and just under
        // 20 kHz at the end, since i stops one short of half.
        const double frequency = 20.0 * std::pow (1000.0, (double) i / half);
        phase += juce::MathConstants<double>::twoPi * frequency / demoSampleRate;
        const auto sample = (float) (0.25 * std::sin (phase));
        buffer.setSample (0, half + i, sample);
        buffer.setSample (1, half + i, sample);
    }
    return buffer;
}

// Chosen by extension alone, in either case of letters. Null means an extension that cannot be
// written, which writeOutput reports.
std::unique_ptr<juce::AudioFormat> formatForOutput (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return std::make_unique<juce::WavAudioFormat>();
    if (extension == ".aif" || extension == ".aiff")
        return std::make_unique<juce::AiffAudioFormat>();
    return nullptr;
}

// sampleRate and bitDepth are set only on success; audio may already have been resized when
// reading fails.
juce::String readInput (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, int& bitDepth)
{
    if (! file.existsAsFile())
        return "cannot find the input file " + file.getFullPathName();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return "cannot read " + file.getFullPathName() + ": not a readable " + formats.getWildcardForAllFormats() + " file";

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return "only mono and stereo files can be processed (" + file.getFileName() + " has "
             + juce::String (reader->numChannels) + " channels)";

    // The reader counts in 64 bits but the buffer in int, so this has to come before the casts
    // below.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        return file.getFileName() + " is too long to render in one go";

    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
        return "reading " + file.getFullPathName() + " failed";

    sampleRate = reader->sampleRate;
    bitDepth = (int) reader->bitsPerSample;
    return {};
}

juce::String writeOutput (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitDepth)
{
    const auto format = formatForOutput (file);
    if (format == nullptr)
        return "cannot write " + file.getFileName() + ": the output must end in .wav, .aif or .aiff";

    // The input's bit depth is kept where the format can write it; otherwise 24 bits are used, as
    // for a 32-bit source going to AIFF.
    if (! format->getPossibleBitDepths().contains (bitDepth))
        bitDepth = 24;

    // Written beside the target and moved over it only when complete.
    juce::TemporaryFile temporary (file);
    {
        // The inner scope destroys the writer and closes the file before the move below. Without
        // it the header might be unfinished, or the file still open. An early return leaves the
        // target as it was, and TemporaryFile removes its own file.
        std::unique_ptr<juce::OutputStream> stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return "cannot write to " + file.getFullPathName();

        const auto writer = sorvel::compat::createWriter (*format, stream, sampleRate, audio.getNumChannels(), bitDepth);
        if (writer == nullptr)
            return "cannot encode " + juce::String (audio.getNumChannels()) + " channel(s) at "
                 + juce::String (sampleRate) + " Hz as " + format->getFormatName();

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return "writing " + file.getFullPathName() + " failed";
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return "cannot write to " + file.getFullPathName();
    return {};
}
} // namespace

// Ranges and defaults are typed out by hand here, so they must be changed along with the
// parameters and with the limits in parseArguments.
juce::String usage()
{
    return "Usage: sorvel-render [input.wav|.aif] [-o output.wav] [--cutoff 2.5k] [--resonance 1.4]\n"
           "                     [--mix 50%] [--output \"-6 dB\"] [--block 512]\n"
           "       sorvel-render -h | --help\n"
           "\n"
           "Runs audio through Sorvel's low-pass filter offline. Values are typed as in the plug-in:\n"
           "cutoff in Hz or with k for kHz, resonance as Q (0.51 to 5), mix in percent, output in dB.\n"
           "Parameters left out keep their defaults (1.00 kHz, Q 1.00, 100%, -6.0 dB).\n"
           "Without an input file a built-in test signal is rendered (noise, then a sweep).\n"
           "The output defaults to <input>-sorvel.wav, or sorvel-demo.wav for the test signal.\n"
           "\n"
           "  -o, --out FILE     where to write (.wav, .aif or .aiff); never the input itself\n"
           "  --cutoff VALUE     cutoff frequency, 20 Hz to 20 kHz\n"
           "  --resonance VALUE  resonance as Q, 0.51 to 5\n"
           "  --mix VALUE        filtered share of the output, 0% to 100%\n"
           "  --output VALUE     output level, -inf to 0 dB\n"
           "  --block N          block size in samples, 1 to 65536 (default 512)\n"
           "  -h, --help         show this text\n"
           "\n"
           "Exit status: 0 on success, 1 when a file cannot be read or written, 2 for unusable arguments.\n";
}

// Returns an empty string on success. Relative paths are resolved against the working directory,
// and each option that takes a value moves i past it.
juce::String parseArguments (const juce::StringArray& args, RenderJob& job)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const bool hasValue = i + 1 < args.size();

        if (arg == "-o" || arg == "--out")
        {
            if (! hasValue)
                return arg + " needs a file name";
            job.output = cwd.getChildFile (args[++i]);
        }
        else if (arg == "--block")
        {
            // The digit test refuses text such as "512k", which getIntValue would read as 512.
            // Empty text passes that test but reads as 0, so the lower limit refuses it.
            if (! hasValue || ! args[i + 1].containsOnly ("0123456789") || args[i + 1].getIntValue() < 1
                || args[i + 1].getIntValue() > 65536)
                return "--block needs a whole number of samples from 1 to 65536";
            job.blockSize = args[++i].getIntValue();
        }
        else if (arg.startsWith ("--"))
        {
            const auto option = std::find_if (std::begin (parameterOptions), std::end (parameterOptions),
                                              [&] (const Option& o) { return arg == o.flag; });
            if (option == std::end (parameterOptions))
                return "unknown option " + arg;
            if (! hasValue || ! looksLikeAValue (args[i + 1]))
                return "cannot read a value for " + arg + (hasValue ? " from \"" + args[i + 1] + "\"" : juce::String());
            job.values[option->parameter.id] = args[++i];
        }
        else if (job.input == juce::File())
        {
            job.input = cwd.getChildFile (arg);
        }
        else
        {
            return "only one input file can be given (got " + job.input.getFileName() + " and " + arg + ")";
        }
    }

    // Decided after the loop because the input may come after the options. For example, song.aif
    // gives song-sorvel.wav in the same folder.
    if (job.output == juce::File())
        job.output = job.input == juce::File()
                         ? cwd.getChildFile ("sorvel-demo.wav")
                         : job.input.getSiblingFile (job.input.getFileNameWithoutExtension() + "-sorvel.wav");

    // Links are resolved on both sides, so an output that is a symbolic link to the input is
    // refused too.
    if (job.input != juce::File() && job.output.getLinkedTarget() == job.input.getLinkedTarget())
        return "the output would overwrite the input file " + job.input.getFullPathName();

    return {};
}

juce::String runJob (const RenderJob& job, std::ostream& out)
{
    juce::AudioBuffer<float> audio;
    // This rate and depth serve the test signal; readInput replaces them with the file's own.
    double sampleRate = demoSampleRate;
    int bitDepth = 24;

    if (job.input == juce::File())
        audio = demoSignal();
    else if (auto error = readInput (job.input, audio, sampleRate, bitDepth); error.isNotEmpty())
        return error;

    LowPassAudioProcessor processor;
    const auto channels = audio.getNumChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    if (! processor.setBusesLayout ({ { channels }, { channels } }))
        return "the plug-in refused a " + channels.getDescription() + " layout";

    for (const auto& [id, text] : job.values)
    {
        // The id must belong to an existing parameter, as the result is used without a null check;
        // parseArguments takes its ids from the parameter table.
        auto* parameter = processor.parameterState.getParameter (id);
        // getValueForText gives the normalised 0 to 1 value that the setter expects. This happens
        // before prepareToPlay, so preparation already sees the requested settings.
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }

    // Prints the values as the parameters now hold them, which shows how the typed text was
    // understood.
    for (auto* parameter : processor.getParameters())
        out << parameter->getName (64) << ": " << parameter->getCurrentValueAsText() << "\n";

    processor.prepareToPlay (sampleRate, job.blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += job.blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 give 512 and then 488.
        const int n = juce::jmin (job.blockSize, audio.getNumSamples() - start);
        // Refers to the samples in audio without copying them, so processBlock writes its result
        // straight back into audio.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        processor.processBlock (block, midi);
    }
    processor.releaseResources();

    if (auto error = writeOutput (job.output, audio, sampleRate, bitDepth); error.isNotEmpty())
        return error;

    out << "Rendered " << juce::String (audio.getNumSamples() / sampleRate, 2) << " s ("
        << (job.input == juce::File() ? juce::String ("built-in test signal") : job.input.getFileName())
        << ") to " << job.output.getFullPathName() << "\n";
    return {};
}
} // namespace sorvel::render
