#include "store/GappedText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A map-like XML text of `lines` node lines, about 120 bytes each, ending with "\n".
std::string XmlText(int lines, const char* title = "Title")
{
    std::string text = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<Map State=\"0\">\n\t<NodeSet>\n";
    for (int i = 0; i < lines; ++i)
        text += "\t\t<Node Name=\"" + std::string(title) + " " + std::to_string(i) +
                "\" Code=\"" + std::to_string(100000 + i) + "\" Hgap=\"30\" Vshift=\"0\" Color=\"#FFFFFF\" />\n";
    return text + "\t</NodeSet>\n</Map>";
}

// A plain text of `lines` indented lines joined by CR LF, some titles ending with spaces.
std::string PlainText(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i) {
        if (i) text += "\r\n";
        text += std::string(static_cast<size_t>(i % 4), '\t') + "title " + std::to_string(i);
        if (i % 7 == 0) text += "  ";
    }
    return text;
}

bool GapFitsBefore(std::string_view t, size_t at)
{
    if (at == t.size()) return true;
    if (t[at] == '\n') return at == 0 || t[at - 1] != '\r';
    return t[at] == '\r' && at + 1 < t.size() && t[at + 1] == '\n';
}

// Whether `laid` is `text` with runs of spaces put only right before its line breaks or at its end.
::testing::AssertionResult IsTextWithGaps(std::string_view laid, std::string_view text)
{
    size_t i = 0;
    size_t j = 0;
    while (i < laid.size()) {
        if (j < text.size() && laid[i] == text[j]) {
            ++i;
            ++j;
            continue;
        }
        if (laid[i] != ' ' || !GapFitsBefore(text, j))
            return ::testing::AssertionFailure() << "differs at laid byte " << i << ", text byte " << j;
        while (i < laid.size() && laid[i] == ' ') ++i;
    }
    if (j != text.size()) return ::testing::AssertionFailure() << "text left from byte " << j;
    return ::testing::AssertionSuccess();
}

// How many 1 KiB pages of two texts of one length differ.
size_t PagesDiffering(std::string_view a, std::string_view b)
{
    size_t pages = 0;
    for (size_t at = 0; at < a.size(); at += 1024) {
        if (a.substr(at, 1024) != b.substr(at, 1024)) ++pages;
    }
    return pages;
}

std::string Replaced(std::string text, std::string_view what, std::string_view with)
{
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return text.replace(at, what.size(), with);
}

// `text` without the line that starts with `start`.
std::string WithoutLine(std::string text, std::string_view start)
{
    const size_t at = text.find(start);
    EXPECT_NE(at, std::string::npos) << start;
    return text.erase(at, text.find('\n', at) + 1 - at);
}

// What the row should store for `text` when it holds `stored`.
std::string Laid(std::string stored, std::string_view text)
{
    GappedText::Lay(stored, text);
    return stored;
}

// `after` laid out over `stored`: the text with gaps, of the stored length, differing from it in
// no more pages than `changes` blocks and their neighbours hold, and kept as it is when laid out
// again.
void ExpectLaidInPlace(const std::string& stored, const std::string& after, size_t changes)
{
    const std::string laid = Laid(stored, after);
    EXPECT_TRUE(IsTextWithGaps(laid, after));
    ASSERT_EQ(laid.size(), stored.size());
    EXPECT_LE(PagesDiffering(stored, laid), changes * (GappedText::kBlockBytes / 1024 + 2));
    EXPECT_EQ(Laid(laid, after), laid);
}

} // namespace

TEST(GappedText, ShortTextsAreStoredAsTheyAre)
{
    const std::string text = XmlText(100);
    EXPECT_EQ(Laid("", text), text);
    EXPECT_EQ(Laid(text + "   ", text), text);
}

// CR LF lines of 16 bytes whose first "\n" after a block's worth of text follows right on it.
std::string LinesAlignedWithTheBlocks()
{
    std::string text = "a";
    while (text.size() < GappedText::kLeastBytes) text += "aaaaaaaaaaaaaa\r\n";
    EXPECT_EQ(text.substr(GappedText::kBlockBytes - 1, 2), "\r\n");
    return text;
}

TEST(GappedText, ALongTextIsLaidOutWithGapsBeforeItsLineBreaks)
{
    for (const std::string& text : {XmlText(20000), PlainText(100000), LinesAlignedWithTheBlocks()}) {
        ASSERT_GE(text.size(), GappedText::kLeastBytes);
        const std::string laid = Laid("", text);
        EXPECT_TRUE(IsTextWithGaps(laid, text));
        const size_t gaps = (laid.size() - text.size()) / GappedText::kGapBytes;
        EXPECT_EQ((laid.size() - text.size()) % GappedText::kGapBytes, 0u);
        EXPECT_NEAR(static_cast<double>(gaps), static_cast<double>(text.size() / GappedText::kBlockBytes), 2.0);
        // Laid out again unchanged, the stored bytes stay exactly as they are.
        EXPECT_EQ(Laid(laid, text), laid);
        // A stored text of another layout (none, say) of the same length is kept as it is too.
        EXPECT_EQ(Laid(text, text), text);
    }
}

TEST(GappedText, AChangeKeepsTheLengthAndRewritesOnlyThePagesAroundIt)
{
    const std::string xml = XmlText(20000);
    const std::string plain = PlainText(100000);
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"title grows", xml, Replaced(xml, "Name=\"Title 9000\"", "Name=\"Title 9000 and more\"")},
        {"title shrinks", xml, Replaced(xml, "Name=\"Title 9000\"", "Name=\"T\"")},
        {"title keeps its length", xml, Replaced(xml, "Name=\"Title 9000\"", "Name=\"Title 9001\"")},
        {"node added", xml,
         Replaced(xml, "\t\t<Node Name=\"Title 12345\"", "\t\t<Node Name=\"new\" />\n\t\t<Node Name=\"Title 12345\"")},
        {"node deleted", xml, WithoutLine(xml, "\t\t<Node Name=\"Title 12345\"")},
        {"first line", xml, Replaced(xml, "version=\"1.0\"", "version=\"1.00\"")},
        {"last line", xml, Replaced(xml, "</Map>", "</Map >")},
        {"plain line grows", plain, Replaced(plain, "\r\n\t\ttitle 50002\r\n", "\r\n\t\ttitle 50002 and more\r\n")},
        {"plain line shrinks", plain, Replaced(plain, "\r\n\t\t\ttitle 50003\r\n", "\r\n\t\t\tt\r\n")},
        {"plain title's spaces", plain, Replaced(plain, "title 700  \r\n", "title 700 \r\n")},
        {"plain last line", plain, plain + " and more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectLaidInPlace(Laid("", c.before), c.after, 1);
    }
}

TEST(GappedText, ChangesFarApartRewriteOnlyThePagesAroundEach)
{
    const std::string xml = XmlText(20000);
    const std::string stored = Laid("", xml);
    struct Case {
        const char* name;
        std::string after;
        size_t changes;
    };
    const Case cases[] = {
        {"two titles", Replaced(Replaced(xml, "Name=\"Title 10\"", "Name=\"Title ten\""), "Name=\"Title 19990\"", "Name=\"T\""),
         2},
        {"a title, a node gone, a node added",
         Replaced(WithoutLine(Replaced(xml, "Name=\"Title 100\"", "Name=\"Title one hundred\""),
                              "\t\t<Node Name=\"Title 9000\""),
                  "\t\t<Node Name=\"Title 15000\"", "\t\t<Node Name=\"new\" />\n\t\t<Node Name=\"Title 15000\""),
         3},
        {"the first and the last line", Replaced(Replaced(xml, "version=\"1.0\"", "version=\"1.00\""), "</Map>", "</Map >"),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectLaidInPlace(stored, c.after, c.changes);
    }
}

TEST(GappedText, WhatTheGapsCannotTakeIsLaidOutAfresh)
{
    const std::string xml = XmlText(20000);
    const std::string stored = Laid("", xml);
    struct Case {
        const char* name;
        std::string stored;
        std::string after;
    };
    const Case cases[] = {
        // A stored text without gaps, as an older save wrote it.
        {"no gaps to take", xml, Replaced(xml, "Name=\"Title 9000\"", "Name=\"Title 9000 and more\"")},
        {"more than every gap", stored, Replaced(xml, "<NodeSet>", "<NodeSet>" + std::string(stored.size(), 'x'))},
        {"half the text gone", stored, xml.substr(0, xml.size() / 2) + "</Map>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string laid = Laid(c.stored, c.after);
        EXPECT_TRUE(IsTextWithGaps(laid, c.after));
        EXPECT_EQ(laid, Laid("", c.after));
    }
}

TEST(GappedText, ChangesOneAfterAnotherKeepTheTextWhole)
{
    // Random edits of lines, a few at a time, saved one after another: each laid text is the new
    // text with gaps, and it keeps the stored length until the gaps run out or grow too large.
    std::mt19937 random(7);
    std::string text = XmlText(11000, "A longer title of a node");
    std::string stored = Laid("", text);
    int keptLength = 0;
    for (int round = 0; round < 100; ++round) {
        for (int edits = std::uniform_int_distribution<int>(1, 3)(random); edits > 0; --edits) {
            const size_t at = text.find('\n', std::uniform_int_distribution<size_t>(0, text.size() - 1)(random));
            if (at == std::string::npos) continue;
            const int kind = std::uniform_int_distribution<int>(0, 3)(random);
            const size_t bytes = std::uniform_int_distribution<size_t>(1, kind == 3 ? 4000 : 60)(random);
            if (kind == 0) text.insert(at, std::string(bytes, 'a'));
            if (kind == 1) text.erase(at > bytes ? at - bytes : 0, std::min(at, bytes));
            if (kind == 2) text.insert(at + 1, "\t\t<Node Name=\"" + std::string(bytes, 'b') + "\" />\n");
            if (kind == 3) text.insert(at, std::string(bytes, ' ') + "\r\n");
        }
        const std::string laid = Laid(stored, text);
        ASSERT_TRUE(IsTextWithGaps(laid, text)) << "round " << round;
        keptLength += laid.size() == stored.size();
        stored = laid;
    }
    ASSERT_GE(text.size(), GappedText::kLeastBytes);
    EXPECT_GT(keptLength, 90);
}

// Where ReadsStored says the stored text is not looked at, the layout is the same whatever the
// row held, so a save need not read it; and a buffer that held another text (with room for the
// new one, or too little) lays the text out as an empty one does.
TEST(GappedText, WhatIsLaidOutAfreshDoesNotDependOnTheStoredText)
{
    const std::string xml = XmlText(20000);
    const std::string laid = Laid("", xml);
    const std::string longer = Replaced(xml, "Name=\"Title 9000\"", "Name=\"Title 9000 and more\"");
    struct Case {
        const char* name;
        std::string stored;
        std::string after;
    };
    const Case cases[] = {
        {"a shorter stored text", xml, longer},
        {"nothing stored", "", xml},
        {"a stored text longer by more than its gaps may grow", laid + std::string(xml.size() / 4, ' '), xml},
        {"a short text", laid, xml.substr(0, GappedText::kLeastBytes / 2) + "</Map>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(GappedText::ReadsStored(c.stored.size(), c.after.size()));
        const std::string fresh = Laid("", c.after);
        EXPECT_EQ(Laid(c.stored, c.after), fresh);
        // What the save hands over when it does not read the row: an emptied buffer, which may
        // keep the memory of the text it held.
        std::string reused = laid + laid;
        reused.clear();
        GappedText::Lay(reused, c.after);
        EXPECT_EQ(reused, fresh);
    }
    // A stored text of the new one's length or a little longer is looked at.
    EXPECT_TRUE(GappedText::ReadsStored(laid.size(), xml.size()));
    EXPECT_TRUE(GappedText::ReadsStored(laid.size(), longer.size()));
}

namespace {

// `text` cut before each of `cuts` (offsets in order; an offset given twice makes an empty piece).
std::vector<std::string_view> Cut(std::string_view text, const std::vector<size_t>& cuts)
{
    std::vector<std::string_view> pieces;
    size_t from = 0;
    for (const size_t at : cuts) {
        pieces.push_back(text.substr(from, at - from));
        from = at;
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

// Ways to cut a text whose change from the stored one begins at `changed`: in even pieces of an
// odd size, in pieces of random sizes, in one-byte pieces around the change (so that every
// comparison, line break, gap place and anchor there crosses a piece's end), between the "\r"
// and the "\n" of every line break near it, and with empty pieces at its start, the change and
// its end.
std::vector<std::vector<size_t>> WaysToCut(std::string_view text, size_t changed, std::mt19937& random)
{
    std::vector<std::vector<size_t>> ways(5);
    for (size_t at = 4099; at < text.size(); at += 4099) ways[0].push_back(at);
    for (size_t at = 0;;) {
        at += std::uniform_int_distribution<size_t>(1, 70000)(random);
        if (at >= text.size()) break;
        ways[1].push_back(at);
    }
    const size_t near = changed > 3000 ? changed - 3000 : 0;
    const size_t far = std::min(text.size(), changed + 3000);
    for (size_t at = std::max<size_t>(near, 1); at < far; ++at) ways[2].push_back(at);
    for (size_t at = near; at + 1 < far; ++at)
        if (text[at] == '\r' && text[at + 1] == '\n') ways[3].push_back(at + 1);
    ways[4] = {0, 0, std::min(changed, text.size()), std::min(changed, text.size()), text.size()};
    return ways;
}

size_t FirstDifference(std::string_view a, std::string_view b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return at;
}

// The text laid out from its pieces is byte for byte the text laid out whole, however it is cut.
void ExpectTheSameInPieces(const std::string& stored, const std::string& after, std::mt19937& random)
{
    const std::string whole = Laid(stored, after);
    for (const std::vector<size_t>& cuts : WaysToCut(after, FirstDifference(stored, after), random)) {
        SCOPED_TRACE(std::to_string(cuts.size()) + " cuts");
        std::string laid = stored;
        GappedText::Lay(laid, Cut(after, cuts));
        EXPECT_EQ(laid.size(), whole.size());
        EXPECT_TRUE(laid == whole) << "differs from byte " << FirstDifference(laid, whole);
    }
}

} // namespace

// A text printed in pieces is laid out from them as from the same text in one block: laid out
// afresh, over a row it changes in place (a title longer, shorter, a node added or deleted, a
// change far into the text, changes far apart, the first and the last line), over a row without
// gaps, short, and over the rows of a hundred saves one after another.
TEST(GappedText, ATextInPiecesIsLaidOutAsTheSameTextInOneBlock)
{
    std::mt19937 random(11);
    const std::string xml = XmlText(20000);
    const std::string plain = PlainText(100000);
    const std::string laidXml = Laid("", xml);
    const std::string laidPlain = Laid("", plain);
    struct Case {
        const char* name;
        std::string stored;
        std::string after;
    };
    const Case cases[] = {
        {"afresh", "", xml},
        {"the same text", laidXml, xml},
        {"title grows", laidXml, Replaced(xml, "Name=\"Title 9000\"", "Name=\"Title 9000 and more\"")},
        {"title shrinks", laidXml, Replaced(xml, "Name=\"Title 9000\"", "Name=\"T\"")},
        {"node added", laidXml,
         Replaced(xml, "\t\t<Node Name=\"Title 12345\"", "\t\t<Node Name=\"new\" />\n\t\t<Node Name=\"Title 12345\"")},
        {"node deleted", laidXml, WithoutLine(xml, "\t\t<Node Name=\"Title 12345\"")},
        {"changes far apart", laidXml,
         Replaced(WithoutLine(Replaced(xml, "Name=\"Title 100\"", "Name=\"Title one hundred\""),
                              "\t\t<Node Name=\"Title 9000\""),
                  "\t\t<Node Name=\"Title 15000\"", "\t\t<Node Name=\"new\" />\n\t\t<Node Name=\"Title 15000\"")},
        {"the first and the last line", laidXml,
         Replaced(Replaced(xml, "version=\"1.0\"", "version=\"1.00\""), "</Map>", "</Map >")},
        {"no gaps to take", xml, Replaced(xml, "Name=\"Title 9000\"", "Name=\"Title 9000 and more\"")},
        {"plain line grows", laidPlain, Replaced(plain, "\r\n\t\ttitle 50002\r\n", "\r\n\t\ttitle 50002 and more\r\n")},
        {"plain title's spaces", laidPlain, Replaced(plain, "title 700  \r\n", "title 700 \r\n")},
        {"plain last line", laidPlain, plain + " and more"},
        {"a short text", laidXml, xml.substr(0, GappedText::kLeastBytes / 2) + "</Map>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectTheSameInPieces(c.stored, c.after, random);
    }
    // Saves one after another, each of a few random edits (as ChangesOneAfterAnotherKeepTheTextWhole).
    std::string text = XmlText(11000, "A longer title of a node");
    std::string stored = Laid("", text);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int edits = std::uniform_int_distribution<int>(1, 3)(random); edits > 0; --edits) {
            const size_t at = text.find('\n', std::uniform_int_distribution<size_t>(0, text.size() - 1)(random));
            if (at == std::string::npos) continue;
            const int kind = std::uniform_int_distribution<int>(0, 2)(random);
            const size_t bytes = std::uniform_int_distribution<size_t>(1, 60)(random);
            if (kind == 0) text.insert(at, std::string(bytes, 'a'));
            if (kind == 1) text.erase(at > bytes ? at - bytes : 0, std::min(at, bytes));
            if (kind == 2) text.insert(at + 1, "\t\t<Node Name=\"" + std::string(bytes, 'b') + "\" />\n");
        }
        if (round % 10 == 0) ExpectTheSameInPieces(stored, text, random);
        std::string laid = stored;
        GappedText::Lay(laid, Cut(text, WaysToCut(text, FirstDifference(stored, text), random)[1]));
        ASSERT_TRUE(laid == Laid(stored, text));
        stored = laid;
    }
}
