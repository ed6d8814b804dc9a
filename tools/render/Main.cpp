/*
 * Turns the command line into a RenderJob and runs it, with results on standard output, errors on
 * standard error and the outcome in the exit status.
 */
#include "RenderJob.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser; // the parameter state expects a message manager

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Checked before parsing, so help is shown even beside arguments that would be refused.
    if (args.contains ("-h") || args.contains ("--help"))
    {
        std::cout << sorvel::render::usage();
        return 0;
    }

    sorvel::render::RenderJob job;
    if (const auto error = sorvel::render::parseArguments (args, job); error.isNotEmpty())
    {
        std::cerr << "sorvel-render: " << error << "\n\n" << sorvel::render::usage();
        return 2;
    }

    if (const auto error = sorvel::render::runJob (job, std::cout); error.isNotEmpty())
    {
        std::cerr << "sorvel-render: " << error << "\n";
        return 1;
    }
    return 0;
}
