#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace sorvel::state
{
/** Deeper documents are refused unread: the XML and ValueTree readers recurse once per level, and a
    hostile blob could otherwise exhaust the host thread's stack. Real states are two levels deep. */
inline constexpr int maxNestingDepth = 64;

/** Reads the XML document of a state blob (JUCE's binary XML container: "VC2!", a little-endian
    length, UTF-8 text). Returns null for anything unreadable: a wrong header, text that is not valid
    UTF-8, malformed XML, markup other than elements after the declaration, or a document nested
    deeper than maxNestingDepth. */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

/** Whether the element nesting of an XML text goes deeper than the limit. Errs towards "deeper"
    for text that is not well-formed XML anyway. */
bool nestsDeeperThan (const char* text, size_t numBytes, int limit);

/** Whether an XML text has processing instructions, comments, CDATA or a doctype after its leading
    declaration. States never do, and JUCE's reader can hang on them. */
bool hasMarkupBeyondElements (const char* text, size_t numBytes);

/** Prepares a loaded parameter tree so that restoring it changes only what it really sets: a
    parameter without a child, or whose child holds no finite number, keeps its current value; of a
    repeated attribute only the first counts. */
void keepCurrentValuesWhereUnset (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);
/** After a restore: writes each parameter's value as it really is (clamped and snapped) into its
    child of the parameter tree. The tree otherwise keeps the text it was given, such as an
    out-of-range number or the second of two "value" attributes, and the next save would not say
    what the parameters hold. */
void writeBackParameterValues (juce::AudioProcessorValueTreeState& parameters);
} // namespace sorvel::state
