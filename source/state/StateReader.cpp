#include "StateReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace sorvel::state
{
namespace
{
constexpr juce::uint32 containerMagic = 0x21324356; // "VC2!"

/** Walks an XML text the way JUCE's XmlDocument reads it, token for token, but without recursion. */
class XmlTextWalk
{
public:
    XmlTextWalk (const char* textToWalk, size_t numBytes)
        : text (textToWalk), size ((size_t) (std::find (textToWalk, textToWalk + numBytes, '\0') - textToWalk))
    {
    }

    bool isReadable (int depthLimit)
    {
        skipWhitespace();
        if (startsWith ("<?xml") && ! skipPast ("?>"))
            return false;
        skipWhitespace();

        int depth = 0;
        for (;;)
        {
            if (! startsWith ("<"))
                return false;

            if (startsWith ("</"))
            {
                if (depth == 0 || ! skipPast (">"))
                    return false;
                --depth;
            }
            else
            {
                bool opens = false;
                if (! skipStartTag (opens))
                    return false;
                if (opens && ++depth > depthLimit)
                    return false;
            }

            if (depth == 0)
                return true; // whatever follows the root element is never read
            if (! skipText())
                return false;
        }
    }

private:
    const char* text;
    size_t size;
    size_t at = 0;

    char next (size_t offset = 0) const { return at + offset < size ? text[at + offset] : '\0'; }

    bool startsWith (const char* literal) const
    {
        const auto length = std::strlen (literal);
        return at + length <= size && std::memcmp (text + at, literal, length) == 0;
    }

    bool skipPast (const char* literal)
    {
        const auto length = std::strlen (literal);
        for (; at + length <= size; ++at)
            if (std::memcmp (text + at, literal, length) == 0)
            {
                at += length;
                return true;
            }
        return false;
    }

    void skipWhitespace()
    {
        while (juce::CharacterFunctions::isWhitespace (next()))
            ++at;
    }

    // ASCII names only: JUCE also takes letters beyond ASCII as the locale classifies them.
    bool skipName()
    {
        const auto start = at;
        while (juce::CharacterFunctions::isLetterOrDigit (next()) || next() == '_' || next() == '-' || next() == ':'
               || next() == '.')
            ++at;
        return at > start;
    }

    // Opens with '<'. Comments, processing instructions, CDATA and doctypes are refused: states have
    // none, and JUCE's reader can loop without end on some of them.
    bool skipStartTag (bool& opens)
    {
        ++at;
        if (next() == '!' || next() == '?')
            return false;
        skipWhitespace();
        if (! skipName())
            return false;

        for (;;)
        {
            skipWhitespace();
            if (startsWith ("/>") || startsWith (">"))
            {
                opens = next() == '>';
                at += opens ? 1 : 2;
                return true;
            }

            if (! skipName())
                return false;
            skipWhitespace();
            if (next() != '=')
                return false;
            ++at;
            skipWhitespace();
            if (! skipQuoted())
                return false;
        }
    }

    bool skipQuoted()
    {
        const char quote = next();
        if (quote != '"' && quote != '\'')
            return false;

        ++at;
        while (at < size)
        {
            if (next() == quote)
            {
                ++at;
                return true;
            }
            if (! skipCharacter())
                return false;
        }
        return false;
    }

    // Text between tags, up to the next '<'.
    bool skipText()
    {
        while (at < size && next() != '<')
            if (! skipCharacter())
                return false;
        return at < size;
    }

    bool skipCharacter()
    {
        if (next() == '&')
            return skipReference();
        ++at;
        return true;
    }

    // Only references JUCE reads by their own length: anything else it reads up to the next ';'
    // wherever that is, or turns into a character that no text can hold.
    bool skipReference()
    {
        for (const auto* named : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            if (startsWithIgnoringCase (named))
            {
                at += std::strlen (named);
                return true;
            }

        if (next (1) != '#')
            return false;
        const bool hex = next (2) == 'x' || next (2) == 'X';
        const int maxDigits = hex ? 8 : 12;
        at += hex ? 3 : 2;

        juce::int64 code = 0;
        int digits = 0;
        for (; next() != ';'; ++at)
        {
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) next())
                              : juce::CharacterFunctions::isDigit (next()) ? next() - '0'
                                                                          : -1;
            if (digit < 0 || ++digits > maxDigits)
                return false;
            code = code * (hex ? 16 : 10) + digit;
        }
        ++at;
        return digits > 0 && code >= 1 && code <= 0x10ffff;
    }

    bool startsWithIgnoringCase (const char* lowerCaseLiteral) const
    {
        for (size_t i = 0; lowerCaseLiteral[i] != 0; ++i)
            if (std::tolower ((unsigned char) next (i)) != lowerCaseLiteral[i])
                return false;
        return true;
    }
};
} // namespace

bool isReadableXmlText (const char* text, size_t numBytes, int depthLimit)
{
    return XmlTextWalk (text, numBytes).isReadable (depthLimit);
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
