// The state a host stores with its project: exact bytes, round trips, and hostile blobs.

#include "ProcessorHarness.h"
#include "StateBlobs.h"

#include <gtest/gtest.h>

using namespace sorvel::test;

namespace
{
// Saves and loads state through the calls a host uses and checks what the processor holds and
// writes afterwards. Most tests start from customised, whose values all differ from the defaults,
// load a blob built from XML text, and then compare raw values or a snapshot. Saved blobs are
// turned back into XML where the content or order of the children matters. Accepted input has to
// end up in the parameters, the editor width and the next save alike, while refused input must
// leave all three as they were.
juce::MemoryBlock save (LowPassAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void load (LowPassAudioProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}

// Holds what a load can change and a user would notice. The saved bytes are compared separately,
// since the tree behind them can change without any of these values changing.
struct Snapshot
{
    RawParameters values;
    int editorWidth;
};

Snapshot snapshot (LowPassAudioProcessor& p) { return { rawParameters (p), p.editorWidth.load() }; }

/** Every parameter and the editor width alike; a failure names the case. */
void expectSame (const Snapshot& a, const Snapshot& b, const juce::String& what)
{
    // Exact comparison is intended: a refused load must not move a parameter even by a rounding
    // step.
    EXPECT_EQ (a.values.cutoff, b.values.cutoff) << "cutoff, " << what;
    EXPECT_EQ (a.values.resonance, b.values.resonance) << "resonance, " << what;
    EXPECT_EQ (a.values.mix, b.values.mix) << "mix, " << what;
    EXPECT_EQ (a.values.output, b.values.output) << "output, " << what;
    EXPECT_EQ (a.editorWidth, b.editorWidth) << "editor width, " << what;
}

// Takes texts rather than numbers so that a case can pass "nan", "1e400" or an out of range value
// exactly as it would stand in a file. Nothing is escaped, so the arguments must be valid inside
// an attribute.
juce::String paramElements (const char* cutoff, const char* resonance, const char* mix, const char* output)
{
    return juce::String ("<PARAM id=\"cutoff\" value=\"") + cutoff + "\"/><PARAM id=\"resonance\" value=\"" + resonance
         + "\"/><PARAM id=\"wetDry\" value=\"" + mix + "\"/><PARAM id=\"output\" value=\"" + output + "\"/>";
}

/** A processor moved away from every default, so that "unchanged" is visible. */
std::unique_ptr<LowPassAudioProcessor> customised()
{
    auto p = makeProcessor (2);
    setParameters (*p, { 2500.0f, 0.25f, 0.4f, 0.8f });
    p->editorWidth = 600;
    return p;
}
} // namespace

TEST (State, FreshInstanceWritesTheDocumentedBytes)
{
    LowPassAudioProcessor p;
    const auto blob = save (p);

    // The layout is four bytes of magic, a four-byte length, the UTF-8 text and a closing zero.
    // The length counts the text alone, which is why the total is always 9 bytes larger.
    juce::MemoryOutputStream expected;
    expected.write ("VC2!", 4);
    expected.writeInt ((int) freshStateText.getNumBytesAsUTF8()); // little-endian
    expected << freshStateText;
    expected.writeByte (0);

    // Compared as text first, so that a failure prints readable XML before the byte comparison
    // reports a mere mismatch.
    EXPECT_EQ (xmlTextOf (blob), freshStateText);
    ASSERT_EQ (blob.getSize(), expected.getDataSize());
    EXPECT_EQ (blob, expected.getMemoryBlock());

    // Checks the header again by raw position, 0x56 being 'V' and 0x21 '!', so the result does not
    // rest on the stream class used to build the expected bytes.
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);
}

TEST (State, SavingTwiceGivesIdenticalBytes)
{
    auto p = customised();
    // Saving must not itself alter the state, for instance by adding children or reordering them.
    EXPECT_EQ (save (*p), save (*p));
}

TEST (State, RoundTripRestoresEveryParameterAndTheEditorWidth)
{
    auto original = customised();
    original->editorWidth = 660;
    const auto blob = save (*original);

    LowPassAudioProcessor restored;
    load (restored, blob);
    expectSame (snapshot (restored), snapshot (*original), "restored from the original's save");
    EXPECT_EQ (save (restored), blob) << "a restored instance saves exactly what it was given";
}

TEST (State, StateSavedBeforeAnyEditorRestoresWidthZero)
{
    LowPassAudioProcessor neverOpened;
    auto p = customised();
    // The processor held 600 before. Width 0 must therefore be written out explicitly, because a
    // state without the attribute leaves the current width alone.
    load (*p, save (neverOpened));
    EXPECT_EQ (p->editorWidth.load(), 0);
}

TEST (State, EditorWidthAttribute)
{
    struct Case { const char* attribute; int expectedWidth; };
    const Case cases[] = {
        { R"( editorWidth="660")", 660 },
        { R"( editorWidth="-5")", -5 },      // stored as is; the editor applies its limits
        { R"( editorWidth="5000")", 5000 },
        { R"( editorWidth="wide")", 0 },     // no number reads as none known
        { R"( editorWidth="712px")", 712 },  // the leading integer
        { "", 600 },                          // absent: the current width stays
    };

    for (const auto& c : cases)
    {
        auto p = customised();
        // Every non-empty attribute text starts with its own space, so it can follow the element
        // name directly and the empty case still gives a valid tag.
        load (*p, stateBlob (juce::String ("<Parameters") + c.attribute + ">" + paramElements ("300.0", "0.2", "0.5", "1.0") + "</Parameters>"));
        EXPECT_EQ (p->editorWidth.load(), c.expectedWidth) << c.attribute;
        // An unusable width must not make the load skip the parameters.
        EXPECT_EQ (rawParameters (*p).cutoff, 300.0f) << "parameters restored with" << c.attribute;
    }
}

TEST (State, RootNameIsComparedIgnoringCase)
{
    for (const char* root : { "parameters", "PARAMETERS", "pArAmEtErS" })
    {
        auto p = customised();
        // The same spelling goes into the opening and the closing tag, so the case of the name is
        // the one thing that varies.
        load (*p, stateBlob (juce::String ("<") + root + " editorWidth=\"500\">" + paramElements ("300.0", "0.2", "0.5", "1.0") + "</" + root + ">"));
        EXPECT_EQ (rawParameters (*p).cutoff, 300.0f) << root;
        EXPECT_EQ (p->editorWidth.load(), 500) << root;
    }
}

TEST (State, MissingParameterKeepsItsValueAndIsAppendedOnSave)
{
    auto p = customised();
    // The children stand in the reverse of ID order on purpose; otherwise the order check at the
    // end could not tell keeping from sorting.
    load (*p, stateBlob (R"(<Parameters editorWidth="444"><PARAM id="wetDry" value="0.1"/><PARAM id="cutoff" value="50.0"/></Parameters>)"));

    const auto values = rawParameters (*p);
    EXPECT_EQ (values.cutoff, 50.0f);
    // 0.1 and 0.8 have no exact binary form, so these two allow for rounding; 50 and 0.25 are
    // exact.
    EXPECT_FLOAT_EQ (values.mix, 0.1f);
    EXPECT_EQ (values.resonance, 0.25f) << "not in the state: unchanged";
    EXPECT_FLOAT_EQ (values.output, 0.8f) << "not in the state: unchanged";

    // Loaded children keep their order; missing parameters follow in ID order.
    const auto xml = juce::parseXML (xmlTextOf (save (*p)));
    ASSERT_NE (xml, nullptr);
    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
        ids.add (child->getStringAttribute ("id"));
    EXPECT_EQ (ids.joinIntoString (","), "wetDry,cutoff,output,resonance");
}

TEST (State, ChildWithoutValueResetsThatParameterToItsDefault)
{
    auto p = customised();
    // A child that is present but has no value differs from a missing child: the cutoff goes to
    // 1000 here instead of staying at 2500.
    load (*p, stateBlob (R"(<Parameters><PARAM id="cutoff"/></Parameters>)"));
    EXPECT_EQ (rawParameters (*p).cutoff, 1000.0f);
}

TEST (State, ValuesOutsideTheRangesAreClampedAndSavedAsClamped)
{
    auto p = customised();
    // The resonance shows that clamping goes to the range's own start: -1 becomes 0.1, not 0.
    load (*p, stateBlob ("<Parameters>" + paramElements ("99999", "-1", "7", "-3") + "</Parameters>"));
    const auto values = rawParameters (*p);
    EXPECT_EQ (values.cutoff, 20000.0f);
    EXPECT_EQ (values.resonance, 0.1f);
    EXPECT_EQ (values.mix, 1.0f);
    EXPECT_EQ (values.output, 0.0f);

    // The next save says what the parameters hold, not the text that was loaded.
    const auto xml = juce::parseXML (xmlTextOf (save (*p)));
    ASSERT_NE (xml, nullptr);
    // Had the loaded tree been written back untouched, these would read 99999 and 7.
    EXPECT_EQ (xml->getChildByAttribute ("id", "cutoff")->getDoubleAttribute ("value"), 20000.0);
    EXPECT_EQ (xml->getChildByAttribute ("id", "wetDry")->getDoubleAttribute ("value"), 1.0);
}

// A value that is not a finite number changes nothing: each parameter keeps what it held, and the
// audio stays clean.
TEST (State, NonFiniteValuesChangeNothing)
{
    // 1e400 is too large for a double and reads as infinity, so a value made of plain digits can
    // be non-finite too.
    for (const char* bad : { "nan", "NaN", "inf", "-inf", "1e400", "-1e400" })
    {
        auto p = customised();
        p->prepareToPlay (48000.0, 256);
        const auto before = snapshot (*p);
        load (*p, stateBlob ("<Parameters>" + paramElements (bad, bad, bad, bad) + "</Parameters>"));
        expectSame (snapshot (*p), before, bad);

        // A NaN that reached the filter would stay in its history and spoil every later sample, so
        // 4800 samples are run after the load.
        const auto out = process (*p, { noise (4800, 1), noise (4800, 2) }, 256);
        EXPECT_TRUE (allFinite (out[0]) && allFinite (out[1])) << bad;
    }
}

TEST (State, UnreadableBlobsChangeNothing)
{
    // Differs from the customised processor in every parameter and in the width, so a blob
    // accepted by mistake shows up in the snapshot.
    const auto good = stateBlob ("<Parameters editorWidth=\"321\">" + paramElements ("300.0", "0.2", "0.5", "1.0") + "</Parameters>");

    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // Eight bytes are exactly the magic and the length word with no text behind them; four bytes
    // end before the length.
    juce::MemoryBlock eightBytes (good.getData(), 8);
    juce::MemoryBlock fourBytes (good.getData(), 4);

    // A parser that calls itself for each level would run out of stack on 100000 open elements, so
    // such text has to be refused before it is parsed in full.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<Parameters>";
    // A quote JUCE does not take as one: it reads on after the error, and the rest nests.
    const auto deepBehindAStrayQuote = "<Parameters><PARAM x\">" + deep;

    juce::MemoryBlock garbage (1 << 20);
    juce::Random random (3);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());
    auto garbageWithHeader = stateBlob ("x");
    garbageWithHeader.append (garbage.getData(), garbage.getSize());
    // The length word still says one character at this point. Rewriting it makes the random
    // megabyte count as text instead of being ignored as trailing data.
    garbageWithHeader = withLengthWord (garbageWithHeader, (juce::uint32) garbageWithHeader.getSize() - 9);

    auto invalidUtf8 = stateBlob ("<Parameters editorWidth=\"1\"><PARAM id=\"cutoff\" value=\"300\"/></Parameters>");
    // 8 skips the header and 30 is the 'A' of PARAM. The byte 0xff cannot occur in UTF-8 at all.
    static_cast<juce::uint8*> (invalidUtf8.getData())[8 + 30] = 0xff;

    // A byte sequence in an element name; JUCE's own check accepts the first two, and its reader
    // takes an overlong one as one character but keeps its bytes, so the name shrinks on every save.
    const auto withNameBytes = [] (std::initializer_list<juce::uint8> bytes) {
        // The x characters reserve exactly as many bytes as the sequence needs, so overwriting
        // them leaves the length word correct. The prefix is plain ASCII, so its length in
        // characters is also its length in bytes.
        const juce::String prefix ("<Parameters editorWidth=\"1\"><P");
        auto blob = stateBlob (prefix + juce::String::repeatedString ("x", (int) bytes.size()) + "AM id=\"cutoff\" value=\"300\"/></Parameters>");
        std::copy (bytes.begin(), bytes.end(), static_cast<juce::uint8*> (blob.getData()) + 8 + prefix.length());
        return blob;
    };

    struct Case { const char* name; juce::MemoryBlock blob; };
    // A length of 20 cuts the good text inside the name of its first attribute. 0x80000000 is
    // negative once read as a signed integer. Of the name bytes, c0 ad is a two-byte spelling of
    // '-', ed a0 80 is U+D800 and f4 90 80 80 is U+110000. Comments and processing instructions
    // are well-formed XML, yet states containing them are refused.
    const Case cases[] = {
        { "empty", {} },
        { "four bytes", fourBytes },
        { "header only", eightBytes },
        { "wrong magic", wrongMagic },
        { "length word 0", withLengthWord (good, 0) },
        { "negative length word", withLengthWord (good, 0x80000000u) },
        { "length word -1", withLengthWord (good, 0xffffffffu) },
        { "truncated text", withLengthWord (good, 20) },
        { "malformed XML", stateBlob ("<Parameters editorWidth=\"1\"><PARAM id=\"cutoff\" value=\"300\"></Parameters>") },
        { "not XML at all", stateBlob ("cutoff=300") },
        { "invalid UTF-8", invalidUtf8 },
        { "overlong UTF-8", withNameBytes ({ 0xc0, 0xad }) },
        { "UTF-8 surrogate half", withNameBytes ({ 0xed, 0xa0, 0x80 }) },
        { "UTF-8 beyond U+10FFFF", withNameBytes ({ 0xf4, 0x90, 0x80, 0x80 }) },
        { "comment inside", stateBlob ("<Parameters><!-- x --><PARAM id=\"cutoff\" value=\"300\"/></Parameters>") },
        { "processing instruction inside", stateBlob ("<Parameters><?x y?><PARAM id=\"cutoff\" value=\"300\"/></Parameters>") },
        { "wrong root", stateBlob ("<Params editorWidth=\"1\">" + paramElements ("300.0", "0.2", "0.5", "1.0") + "</Params>") },
        { "deeply nested", stateBlob (juce::String (deep)) },
        { "deeply nested behind a stray quote", stateBlob (juce::String (deepBehindAStrayQuote)) },
        { "random bytes after a header", garbageWithHeader },
        { "random bytes", garbage },
    };

    for (const auto& c : cases)
    {
        auto p = customised();
        const auto before = snapshot (*p);
        // The saved bytes catch what the snapshot cannot, such as an unknown child or attribute
        // left in the tree by a load that was abandoned halfway.
        const auto bytesBefore = save (*p);
        load (*p, c.blob);
        expectSame (snapshot (*p), before, c.name);
        EXPECT_EQ (save (*p), bytesBefore) << c.name;
    }
}

TEST (State, LengthWordLargerThanTheDataReadsWhatIsThere)
{
    auto p = customised();
    const auto blob = stateBlob ("<Parameters editorWidth=\"321\">" + paramElements ("300.0", "0.2", "0.5", "1.0") + "</Parameters>");
    // The word claims 1 GiB, which is still positive as a signed integer. A length that is too
    // large is limited to the data present, unlike one that is too small, which cuts the XML
    // short.
    load (*p, withLengthWord (blob, 1u << 30));
    EXPECT_EQ (rawParameters (*p).cutoff, 300.0f);
    EXPECT_EQ (p->editorWidth.load(), 321);
}

TEST (State, NullDataIsIgnored)
{
    auto p = customised();
    const auto before = snapshot (*p);
    p->setStateInformation (nullptr, 0);
    // A size above 0 with a null pointer must not lead to a read, so checking the size is not
    // enough.
    p->setStateInformation (nullptr, 100);
    expectSame (snapshot (*p), before, "null data");
}

TEST (State, EnormousButWellFormedStateLoadsItsParameters)
{
    std::string text ("<Parameters editorWidth=\"500\">");
    // About 2 MB of unknown children come before the four real ones, so a limit on size or on the
    // number of children would lose the parameters. The text is wide rather than deep, which
    // separates it from the nested case that is refused.
    for (int i = 0; i < 50000; ++i)
        text += "<PARAM id=\"unknown" + std::to_string (i) + "\" value=\"" + std::to_string (i) + "\"/>";
    text += paramElements ("300.0", "0.2", "0.5", "1.0").toStdString() + "</Parameters>";

    auto p = customised();
    load (*p, stateBlob (juce::String (text)));
    EXPECT_EQ (rawParameters (*p).cutoff, 300.0f);
    EXPECT_EQ (p->editorWidth.load(), 500);
}

TEST (State, DuplicateValueAttributesSaveWhatTheParameterHolds)
{
    auto p = customised();
    // If the second value counted, 0 would be clamped to 20, so the two readings are easy to tell
    // apart.
    load (*p, stateBlob (R"(<Parameters><PARAM id="cutoff" value="300.0" value="0.0"/></Parameters>)"));
    const float cutoff = rawParameters (*p).cutoff;
    EXPECT_EQ (cutoff, 300.0f) << "the first of repeated attributes counts, as JUCE reads it";
    const auto xml = juce::parseXML (xmlTextOf (save (*p)));
    ASSERT_NE (xml, nullptr);
    // Compared with the value held rather than a literal, because the point is that the save and
    // the parameter agree.
    EXPECT_EQ ((float) xml->getChildByAttribute ("id", "cutoff")->getDoubleAttribute ("value"), cutoff) << xmlTextOf (save (*p));
}

// Of repeated children of one parameter the last decides, as JUCE binds it; only that one is kept, so
// that later changes and the next save cannot disagree with a stale copy.
TEST (State, RepeatedParameterChildrenKeepTheLastAndSaveOne)
{
    auto p = customised();
    load (*p, stateBlob (R"(<Parameters><PARAM id="cutoff" value="20.0"/><PARAM id="output" value="0.3"/>)"
                         R"(<PARAM id="cutoff" value="700.0"/></Parameters>)"));
    EXPECT_EQ (rawParameters (*p).cutoff, 700.0f);

    // Changing the parameter after the load shows whether the child that was kept is the one bound
    // to it. A leftover child would still say 20 or 700 in the save.
    setParameter (*p, sorvel::parameters::cutoff, 5000.0f);
    const auto saved = save (*p);
    const auto xml = juce::parseXML (xmlTextOf (saved));
    ASSERT_NE (xml, nullptr);
    int cutoffChildren = 0;
    for (auto* child : xml->getChildIterator())
        cutoffChildren += child->getStringAttribute ("id") == "cutoff" ? 1 : 0;
    EXPECT_EQ (cutoffChildren, 1) << xmlTextOf (saved);

    // Loading into a new processor proves that the saved text alone gives 5000, and saving once
    // more must repeat the same bytes.
    LowPassAudioProcessor fresh;
    load (fresh, saved);
    EXPECT_EQ (rawParameters (fresh).cutoff, 5000.0f);
    EXPECT_EQ (save (fresh), saved);
}
