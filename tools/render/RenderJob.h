#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace sorvel::render
{
/** What one run of sorvel-render does. Values stay text until the parameters read them. */
struct RenderJob
{
    juce::File input;                          // empty: render the built-in demo signal
    juce::File output;
    std::map<juce::String, juce::String> values; // parameter ID -> typed text
    int blockSize = 512;
};

/** Parses the command line; returns an error message, or an empty string on success. */
juce::String parseArguments (const juce::StringArray& args, RenderJob& job);

/** Runs the job; returns an error message, or an empty string on success. Prints progress to out. */
juce::String runJob (const RenderJob& job, std::ostream& out);

juce::String usage();
} // namespace sorvel::render
