#include "XmlTextWalk.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace sorvel::state
{
namespace
{
/** Walks an XML text the way juce::XmlDocument reads it, token for token, but without recursion.
    Each step names the part of XmlDocument it follows; they read the same in JUCE 7.0.5, 8.0.6 and
    8.0.12. */
class XmlTextWalk
{
public:
    XmlTextWalk (const char* textToWalk, std::size_t numBytes)
        : text (textToWalk), size ((std::size_t) (std::find (textToWalk, textToWalk + numBytes, '\0') - textToWalk))
    {
    }

    // XmlDocument::parseDocumentElement: an optional declaration, then one element (readNextElement,
    // which recurses into readChildElements once per level).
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
    std::size_t size;
    std::size_t at = 0;

    char next (std::size_t offset = 0) const { return at + offset < size ? text[at + offset] : '\0'; }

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

    // XmlDocument::skipNextWhiteSpace, with JUCE's own whitespace test.
    void skipWhitespace()
    {
        while (juce::CharacterFunctions::isWhitespace (next()))
            ++at;
    }

    // XmlIdentifierChars::isIdentifierChar, on ASCII only: JUCE also takes letters beyond ASCII as the
    // locale classifies them.
    bool skipName()
    {
        const auto start = at;
        while (juce::CharacterFunctions::isLetterOrDigit (next()) || next() == '_' || next() == '-' || next() == ':'
               || next() == '.')
            ++at;
        return at > start;
    }

    // XmlDocument::readNextElement: a start tag with its attributes, opening an element or closing
    // itself ("/>"). Comments, processing instructions, CDATA and doctypes are refused: states have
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

    // XmlDocument::readQuotedString: either quote, with entities inside.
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

    // XmlDocument::readChildElements: text between tags, up to the next '<'.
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

    // XmlDocument::readEntity: only the references JUCE reads by their own length (the five named
    // ones, ignoring case, and character references of at most 8 hexadecimal or 12 decimal digits,
    // its own limits); anything else it reads up to the next ';' wherever that is, or turns into a
    // character that no text can hold.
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
        for (std::size_t i = 0; lowerCaseLiteral[i] != 0; ++i)
            if (std::tolower ((unsigned char) next (i)) != lowerCaseLiteral[i])
                return false;
        return true;
    }
};
} // namespace

bool isReadableXmlText (const char* text, std::size_t numBytes, int depthLimit)
{
    return XmlTextWalk (text, numBytes).isReadable (depthLimit);
}
} // namespace sorvel::state
