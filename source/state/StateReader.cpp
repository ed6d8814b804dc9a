#include "StateReader.h"

#include "StrictUtf8.h"
#include "XmlTextWalk.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>

namespace sorvel::state
{
namespace
{
constexpr juce::uint32 containerMagic = 0x21324356; // "VC2!"
} // namespace

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    // The same container rules as juce::AudioProcessor::getXmlFromBinary, checked first so that the
    // text can be inspected before the recursive parser sees it.
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != containerMagic)
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return nullptr;

    const auto textBytes = (size_t) std::min (sizeInBytes - 8, length);

    // JUCE's XML reader trusts UTF-8 lead bytes and reads past the end of the text after a stray
    // 0xff, and its own check lets overlong forms through; states we write are always well-formed
    // UTF-8, so anything else is refused unread.
    if (! isStrictUtf8 (bytes + 8, textBytes))
        return nullptr;

    // JUCE's reader recurses once per level of nesting and reads on after an error, so a malformed
    // text could exhaust the host thread's stack however shallow a simpler count thinks it is. The
    // text is walked first as JUCE will read it, and refused unless that reading succeeds within
    // maxNestingDepth levels.
    if (! isReadableXmlText (bytes + 8, textBytes, maxNestingDepth))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}
} // namespace sorvel::state
