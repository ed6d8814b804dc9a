// The walk that decides whether a saved state's text may reach JUCE's XML reader: it accepts a text
// only where JUCE reads it whole and shallow, and never where JUCE would not read it.

#include "StateBlobs.h"
#include "state/StateReader.h"
#include "state/StrictUtf8.h"
#include "state/XmlTextWalk.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

using namespace sorvel::test;

namespace
{
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

/** What JUCE's own reader makes of a text: true when it reads a document element without error. */
bool juceReadsWhole (const juce::String& text)
{
    juce::XmlDocument document (text);
    return document.getDocumentElement() != nullptr && document.getLastParseError().isEmpty();
}

// JUCE takes a letter beyond ASCII in a name as the C library's iswalnum classifies it: glibc's C
// locale takes none, Microsoft's C library takes Latin-1 letters. For such names only the walk's own
// verdict is fixed.
enum class Juce { reads, refuses, asTheLocaleClassifies };

/** Texts and what the walk and JUCE's reader make of them. Where the walk refuses a text that JUCE
    reads, the walk is stricter on purpose (see isReadableXmlText). */
struct Case
{
    juce::String text;
    bool readable;
    Juce juce;
};

const Case cases[] = {
    { freshStateText, true, Juce::reads },
    { "<a/>", true, Juce::reads },
    { " <a b='1' c=\"&amp;&LT;&#65;&#x41;&#x10FFFF;\"d='\"'>x &gt; y<b/></a>", true, Juce::reads },
    { "<a></a> whatever follows <<<", true, Juce::reads },
    { "< a >text</a >", true, Juce::reads },
    { nested (sorvel::state::maxNestingDepth), true, Juce::reads },
    { nested (sorvel::state::maxNestingDepth + 1), false, Juce::reads },   // stricter: the depth limit
    { "<a x\"><a><a><a>", false, Juce::refuses },
    { "<a>", false, Juce::refuses },
    { "<a b=\"1\"", false, Juce::reads },                                  // stricter: an unclosed last tag
    { "<a b=1/>", false, Juce::reads },                                    // stricter: unquoted values
    { "<a b/>", false, Juce::refuses },
    { "<a><!-- c --></a>", false, Juce::reads },                           // stricter: comments
    { "<a><?pi?></a>", false, Juce::reads },                               // stricter: processing instructions
    { "<a><![CDATA[x]]></a>", false, Juce::reads },                        // stricter: CDATA
    { "<!DOCTYPE a><a/>", false, Juce::reads },                            // stricter: doctypes
    { "<a b=\"&unknown;\"/>", false, Juce::refuses },
    { "<a b=\"&#0;\"/>", false, Juce::reads },                             // stricter: a reference to U+0000
    { "<a b=\"&#x110000;\"/>", false, Juce::reads },                       // stricter: beyond U+10FFFF
    { "<a b=\"&#;\"/>", false, Juce::refuses },
    { "<a>&#65</a>", false, Juce::refuses },
    { "text<a/>", false, Juce::refuses },
    { "</a>", false, Juce::refuses },
    { juce::String::fromUTF8 ("<\xc3\xa4/>"), false, Juce::asTheLocaleClassifies }, // stricter where the locale takes ä
    { "", false, Juce::refuses },
};

bool isReadable (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    return sorvel::state::isReadableXmlText (utf8.data(), utf8.size(), sorvel::state::maxNestingDepth);
}
} // namespace

TEST (StateText, IsReadOnlyWhereJuceReadsItWholeAndShallow)
{
    for (const auto& c : cases)
        EXPECT_EQ (isReadable (c.text), c.readable) << c.text;

    // A zero byte ends the text, as it ends JUCE's.
    const char withZero[] = "<a/>\0<";
    const char zeroInside[] = "<a>\0</a>";
    EXPECT_TRUE (sorvel::state::isReadableXmlText (withZero, sizeof (withZero), 64));
    EXPECT_FALSE (sorvel::state::isReadableXmlText (zeroInside, sizeof (zeroInside), 64));
}

// The walk is never more lenient than JUCE: every text it accepts, JUCE's XmlDocument reads whole.
// Where it refuses what JUCE reads, the table says so case by case.
TEST (StateText, AcceptsOnlyWhatJucesReaderReadsWhole)
{
    for (const auto& c : cases)
    {
        const bool juceReads = juceReadsWhole (c.text);
        if (c.juce != Juce::asTheLocaleClassifies)
        {
            EXPECT_EQ (juceReads, c.juce == Juce::reads) << c.text;
        }
        if (isReadable (c.text))
        {
            EXPECT_TRUE (juceReads) << "the walk accepts what JUCE does not read whole: " << c.text;
        }
    }
}

// The same for every saved state in the fuzzers' seeds and regressions that the walk accepts (what
// it refuses never reaches JUCE, which loops without end on some of those).
TEST (StateText, EveryCorpusStateItAcceptsJuceReadsWhole)
{
    int accepted = 0;
    for (const auto* folder : { "corpus", "regressions" })
        for (const auto& file : juce::File (SORVEL_FUZZ_DIR).getChildFile (folder).findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock blob;
            ASSERT_TRUE (file.loadFileAsData (blob));
            const auto* bytes = static_cast<const char*> (blob.getData());
            if (blob.getSize() <= 8 || juce::ByteOrder::littleEndianInt (bytes) != 0x21324356u) // "VC2!"
                continue;
            const auto* text = bytes + 8;
            const auto length = juce::jmin (blob.getSize() - 8, (size_t) juce::ByteOrder::littleEndianInt (bytes + 4));
            if (! sorvel::state::isStrictUtf8 (text, length) || ! sorvel::state::isReadableXmlText (text, length, sorvel::state::maxNestingDepth))
                continue;
            ++accepted;
            EXPECT_TRUE (juceReadsWhole (juce::String::fromUTF8 (text, (int) length))) << file.getFileName();
        }
    EXPECT_GE (accepted, 5) << "the real saved states among the seeds";
}
