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

/** Whether a text, up to its first zero byte or numBytes, is well-formed UTF-8 as the Unicode
    standard defines it. */
bool isStrictUtf8 (const char* text, size_t numBytes);

/** Whether JUCE's XML reader would read the text, up to its first zero byte or numBytes, whole and
    without error, with elements nested no deeper than depthLimit. Errs towards "no": it takes only
    ASCII names, the five named entities and character references to Unicode scalar values, and no
    comments, processing instructions, CDATA or doctype after the leading declaration. */
bool isReadableXmlText (const char* text, size_t numBytes, int depthLimit);

/** Prepares a loaded parameter tree, before it is handed to the parameter state, so that restoring it
    changes only what it really sets and the next save says what the parameters hold:
    - every parameter's children get the value the parameter will hold: the loaded number clamped
      into the range and snapped to a legal step, the default where a child has no value, the current
      value where it holds no finite number; of repeated children the last counts, as in JUCE, and
      only it is kept;
    - a parameter without a child keeps its current value in a child appended in ID order;
    - of a repeated attribute only the first counts.
    Works on the caller's own tree only: the parameter state's tree may be written by JUCE's timer on
    the message thread at any moment, and only the parameter state itself may touch it. */
void prepareForRestore (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);
} // namespace sorvel::state
