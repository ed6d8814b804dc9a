#pragma once

#include <cstddef>

namespace sorvel::state
{
/** Whether JUCE's XML reader (juce::XmlDocument) would read the text, up to its first zero byte or
    numBytes, whole and without error, with elements nested no deeper than depthLimit. The walk reads
    token for token as that reader does, but without recursion, so that no text can exhaust the stack
    before it is known to be safe to hand over.

    It errs towards "no", and is stricter than JUCE on purpose: it takes only ASCII names, the five
    named entities and character references to Unicode scalar values, and no comments, processing
    instructions, CDATA or doctype after the leading declaration (real states have none of them, and
    JUCE's reader can loop without end on some). */
bool isReadableXmlText (const char* text, std::size_t numBytes, int depthLimit);
} // namespace sorvel::state
