#include "StateReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace sorvel::state
{
namespace
{
constexpr juce::uint32 containerMagic = 0x21324356; // "VC2!"
} // namespace

bool hasMarkupBeyondElements (const char* text, size_t numBytes)
{
    size_t start = 0;
    if (numBytes >= 5 && std::memcmp (text, "<?xml", 5) == 0) // the declaration itself is allowed
        while (start < numBytes && text[start] != 0 && text[start] != '>')
            ++start;

    for (size_t i = start; i + 1 < numBytes && text[i] != 0; ++i)
        if (text[i] == '<' && (text[i + 1] == '?' || text[i + 1] == '!'))
            return true;
    return false;
}

bool nestsDeeperThan (const char* text, size_t numBytes, int limit)
{
    int depth = 0;
    size_t i = 0;

    auto skipPast = [&] (char terminator) {
        while (i < numBytes && text[i] != terminator)
            ++i;
        ++i;
    };

    while (i < numBytes && text[i] != 0)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        const char next = i + 1 < numBytes ? text[i + 1] : 0;
        if (next == '?' || next == '!') // declaration, comment, doctype: no nesting
        {
            skipPast ('>');
            continue;
        }
        if (next == '/') // end tag
        {
            --depth;
            skipPast ('>');
            continue;
        }

        // Start tag: find its end outside quoted attribute values to tell <a> from <a/>.
        ++i;
        char quote = 0;
        char lastOutsideQuotes = 0;
        for (; i < numBytes && text[i] != 0; ++i)
        {
            const char c = text[i];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
                continue;
            }
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
            else if (! juce::CharacterFunctions::isWhitespace (c))
                lastOutsideQuotes = c;
        }
        ++i;

        if (lastOutsideQuotes != '/' && ++depth > limit)
            return true;
    }
    return false;
}

bool isStrictUtf8 (const char* text, size_t numBytes)
{
    const auto* bytes = reinterpret_cast<const juce::uint8*> (text);
    size_t i = 0;

    auto continuationIn = [&] (juce::uint8 low, juce::uint8 high) {
        if (i >= numBytes || bytes[i] < low || bytes[i] > high)
            return false;
        ++i;
        return true;
    };
    auto continuations = [&] (int count) {
        for (int k = 0; k < count; ++k)
            if (! continuationIn (0x80, 0xbf))
                return false;
        return true;
    };

    // The well-formed sequences of the Unicode standard: no overlong forms, no surrogates, nothing
    // beyond U+10FFFF.
    while (i < numBytes && bytes[i] != 0)
    {
        const auto lead = bytes[i++];
        const bool ok = lead < 0x80 ? true
                        : lead < 0xc2 ? false
                        : lead < 0xe0 ? continuations (1)
                        : lead == 0xe0 ? continuationIn (0xa0, 0xbf) && continuations (1)
                        : lead == 0xed ? continuationIn (0x80, 0x9f) && continuations (1)
                        : lead < 0xf0 ? continuations (2)
                        : lead == 0xf0 ? continuationIn (0x90, 0xbf) && continuations (2)
                        : lead < 0xf4 ? continuations (3)
                        : lead == 0xf4 ? continuationIn (0x80, 0x8f) && continuations (2)
                        : false;
        if (! ok)
            return false;
    }
    return true;
}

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
    if (nestsDeeperThan (bytes + 8, textBytes, maxNestingDepth))
        return nullptr;

    // JUCE's XML reader can loop without end on processing instructions and comments inside
    // elements; states we write have none beyond the leading declaration.
    if (hasMarkupBeyondElements (bytes + 8, textBytes))
        return nullptr;

    // JUCE's XML reader trusts UTF-8 lead bytes and reads past the end of the text after a stray
    // 0xff, and its own check lets overlong forms through; states we write are always well-formed
    // UTF-8, so anything else is refused unread.
    if (! isStrictUtf8 (bytes + 8, textBytes))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}

namespace
{
const juce::Identifier paramType ("PARAM"), idProperty ("id"), valueProperty ("value");

// A tree read from XML keeps every attribute, even a repeated one; JUCE then reads the first and
// writes the last. Only the first is kept, so that what is read and what is saved agree.
void keepFirstOfRepeatedProperties (juce::ValueTree tree)
{
    juce::NamedValueSet unique;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (const auto name = tree.getPropertyName (i); ! unique.contains (name))
            unique.set (name, tree.getProperty (name));

    if (unique.size() != tree.getNumProperties())
    {
        tree.removeAllProperties (nullptr);
        for (const auto& property : unique)
            tree.setProperty (property.name, property.value, nullptr);
    }

    for (const auto& child : tree)
        keepFirstOfRepeatedProperties (child);
}

// What the parameter state makes of a loaded number: JUCE sets the parameter through its normalised
// value, which clamps and snaps it.
float valueAsHeld (const juce::RangedAudioParameter& parameter, double loaded)
{
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    const auto value = (float) juce::jlimit (-largest, largest, loaded);
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (value));
}
} // namespace

void prepareForRestore (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    keepFirstOfRepeatedProperties (tree);

    std::vector<juce::RangedAudioParameter*> ranged;
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged.push_back (p);
    // The order in which the parameter state itself appends children for missing parameters.
    std::sort (ranged.begin(), ranged.end(), [] (auto* a, auto* b) { return a->getParameterID() < b->getParameterID(); });

    for (auto* parameter : ranged)
    {
        const auto id = parameter->getParameterID();
        float held = parameters.getRawParameterValue (id)->load();

        // The parameter state binds every child with this ID, in order; the last one decides.
        std::vector<juce::ValueTree> children;
        for (auto child : tree)
            if (child.getProperty (idProperty).toString() == id)
                children.push_back (child);

        for (const auto& child : children)
        {
            if (! child.hasProperty (valueProperty))
                held = parameter->convertFrom0to1 (parameter->getDefaultValue());
            else if (const auto loaded = (double) child.getProperty (valueProperty); std::isfinite (loaded))
                held = valueAsHeld (*parameter, loaded);
        }

        if (children.empty())
        {
            juce::ValueTree child (paramType);
            child.setProperty (idProperty, id, nullptr);
            children.push_back (child);
            tree.appendChild (child, nullptr);
        }

        // Only the child the parameter state binds is kept: the others would go on saying what the
        // parameter held at load time while later changes reach the bound one.
        for (size_t i = 0; i + 1 < children.size(); ++i)
            tree.removeChild (children[i], nullptr);
        children.back().setProperty (valueProperty, held, nullptr);
    }
}
} // namespace sorvel::state
