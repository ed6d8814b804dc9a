#pragma once

#include <juce_core/juce_core.h>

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
} // namespace sorvel::state
