/*
 * Tests the COXParser XML reader and printer, along with the CMemory buffer and COXQuickString
 * string that it prints into and stores names and texts in. Parse turns text into a tree under
 * GetRoot(), whose children are elements, texts, comments, CDATA, processing instructions and
 * markup. Problems go to an error callback; here they are collected as Report values so each test
 * can check codes, messages and positions. Write prints the tree into a CMemory or an open FILE*,
 * with three-space indents and CR LF line ends. Many tests go round trip: they build or parse a
 * tree, print it, parse the print and compare the results.
 */
#include "spreadsheet/COXParser.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "tests/spreadsheet/SpreadsheetTestFiles.h"
#include "tests/mapdoc/EveryByteText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// One error-callback call, kept with its message copied into a std::string so it stays valid after
// the parser is gone.
struct Report {
    int code;
    std::string message;
    int line;
    int column;
};

// Has the signature SetErrorCallback expects; userData is the report vector ParseWith passes, and
// each call appends one Report and returns 0.
int Collect(int code, const char* message, int line, int column, void* userData)
{
    static_cast<std::vector<Report>*>(userData)->push_back({code, message, line, column});
    return 0;
}

// Parse's return value, 1 on success and 0 on failure in these tests, together with every report
// made during that parse.
struct Parsed {
    int result;
    std::vector<Report> reports;
};

// The callback is registered before Parse so that reports made during this parse are collected
// into the returned reports vector.
Parsed ParseWith(COXParser& parser, const std::string& text)
{
    Parsed parsed;
    parser.SetErrorCallback(Collect, &parsed.reports);
    parsed.result = parser.Parse(text.c_str());
    return parsed;
}

// Writes the whole tree into a fresh CMemory and copies its view out, so the string outlives the
// buffer.
std::string Print(COXParser& parser)
{
    CMemory out;
    parser.Write(out);
    return std::string(out.View());
}

// Gives null both for a null object and for any object that is not an element, so tests can
// ASSERT_NE on the result instead of casting blindly.
COXParserElement* Element(COXParserObject* object)
{
    return object && object->GetType() == OX_ELEMENT ? static_cast<COXParserElement*>(object) : nullptr;
}

} // namespace

// The root is a container, so the parsed <a> is its child 0, and <b/> is a's child 0 with a as its
// parent element.
TEST(XmlParser, NestedEmptyElementPrintsThreeLines)
{
    COXParser parser;
    Parsed p = ParseWith(parser, "<a><b/></a>");
    ASSERT_EQ(p.result, 1);
    COXParserElement* a = Element(parser.GetRoot()->GetChild(0));
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->GetName(), "a");
    COXParserElement* b = Element(a->GetChild(0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->CountChildren(), 0);
    EXPECT_EQ(b->GetParentElement(), a);
    // A childless element prints self-closed, and each level is indented by three spaces.
    EXPECT_EQ(Print(parser), "<a>\r\n   <b/>\r\n</a>\r\n");
}

// x is quoted, so it is read as a string attribute; y is unquoted digits, so it is read as an
// integer.
TEST(XmlParser, AttributesOfBothKindsPrintBack)
{
    COXParser parser;
    ASSERT_EQ(ParseWith(parser, "<a x='1' y=2/>").result, 1);
    COXParserElement* a = Element(parser.GetRoot()->GetChild(0));
    ASSERT_NE(a, nullptr);
    // The second argument 1 matches names exactly; with 0, "Y" still finds y, so 0 ignores case.
    // The check at the end of this test shows "Y" with 1 finds nothing.
    COXAttribute* x = a->FindAttributeByName("x", 1);
    COXAttribute* y = a->FindAttributeByName("Y", 0);
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->GetKind(), COXAttribute::kString);
    EXPECT_STREQ(x->GetText(), "1");
    EXPECT_EQ(y->GetKind(), COXAttribute::kInteger);
    EXPECT_EQ(y->GetInteger(), 2);
    EXPECT_EQ(a->FindAttributeByName("Y", 1), nullptr);
    // The string attribute prints with double quotes even though it was read with single ones, and
    // the integer prints bare.
    EXPECT_EQ(Print(parser), "<a x=\"1\" y=2/>\r\n");
}

TEST(XmlParser, ParseCasesWithTextAndErrors)
{
    struct Case {
        const char* text;
        int result;
        const char* firstText;  // text of the first text child of the first element, or null
        std::vector<int> codes;
        const char* message;  // the first report's message, or null
    };
    // Each row gives the input, the expected result, the expected first text and the full list of
    // report codes. Some successes still report: "</a><b/>" reports 201 and returns 1. "<A></a>"
    // closes with a different case and reports nothing. Blanks around "text" are trimmed by
    // default.
    const Case cases[] = {
        {"<a>x &amp; y</a>", 1, "x & y", {}, nullptr},
        {"<a>&#65;</a>", 1, "A", {}, nullptr},
        {"<a>&#x41;&gt;&#62;&#32;b</a>", 1, "A>> b", {}, nullptr},
        {"<a>&foo;</a>", 1, "&foo;", {108}, "Bad character entity '&foo;' encountered."},
        {"<a>&foo bar</a>", 1, "&foo bar", {108}, "Missing ';' on character entity '&foo'."},
        {"<A></a>", 1, nullptr, {}, nullptr},
        {"<a></b>", 0, nullptr, {107}, "Expecting end tag 'a'. Found end tag 'b' instead."},
        {"</a><b/>", 1, nullptr, {201}, "Unexpected end tag 'a'."},
        {"<a>", 0, nullptr, {107}, "Missing end tag 'a'."},
        {"<a>  text  </a>", 1, "text", {}, nullptr},
        {"<a x=\"1/>", 0, nullptr, {102}, "Unexpected end of buffer while parsing string."},
        {"<a x></a>", 0, nullptr, {106}, "Unexpected token while parsing attribute (element a, name x)."},
        {"<a x=99999999999/>", 0, nullptr, {109}, nullptr},
        {"<a$>", 0, nullptr, {105}, "Illegal character ($) encountered while parsing name."},
        {"<a", 0, nullptr, {102}, "Unexpected end of buffer while name."},
        {"<", 0, nullptr, {102}, "Unexpected end of buffer while searching for tag name."},
        {"<a><!-- c", 0, nullptr, {102}, "Unexpected end of buffer while parsing comment."},
        {"<a><?pi", 0, nullptr, {102}, "Unexpected end of buffer while parsing processing instruction."},
        {"<a><![CDATA[x", 0, nullptr, {102}, "Unexpected end of buffer while CDATA."},
        {"<a></", 0, nullptr, {104}, "Unexpected end of buffer while parsing endtag."},
        {"<a></a", 0, nullptr, {102}, "Unexpected end of buffer while name."},
        {"<a></a x>", 0, nullptr, {104}, "Missing end bracket while parsing end tag 'a'."},
        // Text may begin with characters that are tokens elsewhere; none of them is lost.
        {"<a>=1+2</a>", 1, "=1+2", {}, nullptr},
        {"<a>> b</a>", 1, "> b", {}, nullptr},
        {"<a>\"q\"</a>", 1, "\"q\"", {}, nullptr},
        // A '<' that opens no tag is text: nothing but blanks or no name after it, or another
        // '<' before its '>'. One that could open a tag is still read as one.
        {"<a>x<y</a>", 1, "x<y", {}, nullptr},
        {"<a>1 < 2 <= 3</a>", 1, "1 < 2 <= 3", {}, nullptr},
        {"<a><5 &amp; <</a>", 1, "<5 & <", {}, nullptr},
        {"<a>a<<b<\xD6\xD0</a>", 1, "a<<b<\xD6\xD0", {}, nullptr},
        {"<a>x<y z='<'</a>", 1, "x<y z='<'", {}, nullptr},
        {"<a>x<b>y</b></a>", 1, "x", {}, nullptr},
        {"<a>x<b y></a>", 0, nullptr, {106}, "Unexpected token while parsing attribute (element b, name y)."},
        {"<a>x<b y</a>", 1, "x<b y", {}, nullptr},
    };
    // A fresh parser per case keeps one case's tree and reports out of the next.
    for (const Case& c : cases) {
        COXParser parser;
        Parsed p = ParseWith(parser, c.text);
        EXPECT_EQ(p.result, c.result) << c.text;
        std::vector<int> codes;
        for (const Report& r : p.reports)
            codes.push_back(r.code);
        EXPECT_EQ(codes, c.codes) << c.text;
        // Only the first report's message is compared, and only when a report exists; a missing
        // report already fails the codes check above.
        if (c.message && !p.reports.empty()) {
            EXPECT_EQ(p.reports[0].message, c.message) << c.text;
        }
        // A text object keeps its decoded content as its name, so GetName gives the text after
        // entity replacement and trimming.
        if (c.firstText) {
            COXParserElement* a = Element(parser.GetRoot()->GetChild(0));
            ASSERT_NE(a, nullptr) << c.text;
            ASSERT_GE(a->CountChildren(), 1) << c.text;
            EXPECT_EQ(a->GetChild(0)->GetType(), OX_TEXT);
            EXPECT_STREQ(a->GetChild(0)->GetName(), c.firstText) << c.text;
        }
    }
}

// The parse fails at the unclosed <a>, but <x/> was already attached to the root and stays there;
// the count of 1 also shows the open <a> was not kept.
TEST(XmlParser, FailedParseKeepsWhatWasAttached)
{
    COXParser parser;
    Parsed p = ParseWith(parser, "<x/><a>");
    EXPECT_EQ(p.result, 0);
    ASSERT_EQ(parser.GetRoot()->CountChildren(), 1);
    EXPECT_STREQ(parser.GetRoot()->GetChild(0)->GetName(), "x");
}

TEST(XmlParser, ErrorPositionCountsLinesAfterCrLf)
{
    COXParser parser;
    Parsed p = ParseWith(parser, "<a>\r\n<b>\r\n</c>");
    ASSERT_EQ(p.result, 0);
    ASSERT_EQ(p.reports.size(), 1u);
    EXPECT_EQ(p.reports[0].code, 107);
    EXPECT_EQ(p.reports[0].line, 3);
    EXPECT_EQ(p.reports[0].column, 4);  // after "</c>" on the third line (columns restart at 0)
    // ErrorText maps a code to a short text, and an unknown code such as 999 gives "Unknown
    // Error".
    EXPECT_STREQ(parser.ErrorText(107), "Missing end tag");
    EXPECT_STREQ(parser.ErrorText(999), "Unknown Error");
}

// The XML declaration is stored as a processing instruction holding the text between "<?" and
// "?>". The DOCTYPE is stored as markup with the bracketed subset's contents dropped, leaving
// "DOCTYPE doc ]". The entity declared inside that subset is still expanded in later text.
TEST(XmlParser, SectionsCommentsAndDeclarationsRoundTrip)
{
    const char* text =
        "<?xml version=\"1.0\"?>\r\n"
        "<!DOCTYPE doc [<!ENTITY who \"Brellix map\">]>\r\n"
        "<doc><!-- note --><![CDATA[<raw> & text]]><p>hi &who;</p></doc>";
    COXParser parser;
    Parsed p = ParseWith(parser, text);
    ASSERT_EQ(p.result, 1);
    COXParserElement* root = parser.GetRoot();
    ASSERT_EQ(root->CountChildren(), 3);
    EXPECT_EQ(root->GetChild(0)->GetType(), OX_PROCESSING_INSTRUCTION);
    EXPECT_STREQ(root->GetChild(0)->GetName(), "xml version=\"1.0\"");
    EXPECT_EQ(root->GetChild(1)->GetType(), OX_MARKUP);
    EXPECT_STREQ(root->GetChild(1)->GetName(), "DOCTYPE doc ]");
    COXParserElement* doc = Element(root->GetChild(2));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetChild(0)->GetType(), OX_COMMENT);
    EXPECT_EQ(doc->GetChild(1)->GetType(), OX_CDATA);
    EXPECT_STREQ(doc->GetChild(1)->GetName(), "<raw> & text");
    // The path search starts at doc, so "p" is looked up among doc's own children.
    COXParserElement* para = doc->FindElementByPath("p", 1);
    ASSERT_NE(para, nullptr);
    EXPECT_STREQ(para->GetChild(0)->GetName(), "hi Brellix map");
    // Top-level objects print without indent, and the expanded entity text prints as plain text on
    // its own indented line.
    EXPECT_EQ(Print(parser),
              "<?xml version=\"1.0\"?>\r\n"
              "<!DOCTYPE doc ]>\r\n"
              "<doc>\r\n"
              "   <!-- note -->\r\n"
              "   <![CDATA[<raw> & text]]>\r\n"
              "   <p>\r\n"
              "      hi Brellix map\r\n"
              "   </p>\r\n"
              "</doc>\r\n");
}

// A text holding all five markup characters and code page 936 bytes is printed and read back by a
// second parser, which must restore the exact value.
TEST(XmlParser, PrintedTextIsEscapedAndReadsBack)
{
    COXParser writer;
    COXParserElement* cell = writer.GetRoot()->AddElement("Data");
    auto text = std::make_unique<COXParserObject>(OX_TEXT);
    const std::string value = "a<b & \"c\" 'd' > " + Gbk("中文").str();
    // A text node's content is set through Name(), the same string GetName returns.
    text->Name().SetString(value);
    cell->AddChild(std::move(text));
    const std::string printed = Print(writer);
    // Each of < & " ' > becomes its entity in text, while the code page 936 bytes pass through
    // unescaped.
    EXPECT_EQ(printed, "<Data>\r\n   a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt; " + Gbk("中文").str() +
                           "\r\n</Data>\r\n");
    COXParser reader;
    ASSERT_EQ(reader.Parse(printed.c_str()), 1);
    EXPECT_EQ(std::string(Element(reader.GetRoot()->GetChild(0))->GetChild(0)->GetName()), value);
}

// Decimal and hexadecimal character references above ASCII are converted into the program's code
// page 936 text, not left as references.
TEST(XmlParser, CharacterReferencesAboveAsciiBecomeProgramText)
{
    COXParser parser;
    ASSERT_EQ(parser.Parse("<a>&#20013;&#x6587;</a>"), 1);
    EXPECT_EQ(std::string(Element(parser.GetRoot()->GetChild(0))->GetChild(0)->GetName()), Gbk("中文").str());
}

// With 0 the path lookup ignores case, so every spelling of the workbook element is found by
// "Workbook".
TEST(XmlParser, FindElementByPathAndFields)
{
    for (const char* name : {"workbook", "WORKBOOK", "Workbook"}) {
        COXParser parser;
        const std::string text = std::string("<?xml version=\"1.0\"?><") + name + "><Worksheet/></" + name + ">";
        ASSERT_EQ(parser.Parse(text.c_str()), 1);
        COXParserElement* book = parser.GetRoot()->FindElementByPath("Workbook", 0);
        ASSERT_NE(book, nullptr) << name;
        // A backslash separates path steps, so "Workbook\\worksheet" descends one level; a step
        // with no match, or an empty path, gives null.
        EXPECT_NE(parser.GetRoot()->FindElementByPath("Workbook\\worksheet", 0), nullptr);
        EXPECT_EQ(parser.GetRoot()->FindElementByPath("Workbook\\Nothing", 0), nullptr);
        EXPECT_EQ(parser.GetRoot()->FindElementByPath("", 0), nullptr);
    }
    struct Case {
        const char* text;
        int n;
        const char* field;
    };
    // GetField counts fields from 0 between backslashes. For "a\\b\\c", field 1 is "b" and field 3
    // is past the end, giving "". A trailing separator gives an empty last field, and a leading
    // one gives an empty field 0.
    const Case cases[] = {{"a\\b\\c", 1, "b"}, {"a\\b\\", 1, ""}, {"a\\b\\c", 3, ""}, {"abc", 0, "abc"}, {"\\x", 0, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(COXQuickString(c.text).GetField(c.n, '\\').GetString(), c.field) << c.text << " " << c.n;
}

// SetAttribute with a name already present adds a second attribute rather than changing the first.
TEST(XmlParser, AttributeWithEmptyValuePrintsSheetName)
{
    COXParser parser;
    COXParserElement* ws = parser.GetRoot()->AddElement("Worksheet");
    ws->SetAttribute("ss:Name", "");
    ws->SetAttribute("ss:Name", "second");  // appended, not replaced
    auto none = std::make_unique<COXAttribute>();
    none->SetName("empty");
    ws->AddAttribute(std::move(none));
    // An empty ss:Name prints as "Sheet 1", while the attribute added without a value prints as an
    // empty quoted string.
    EXPECT_EQ(Print(parser), "<Worksheet ss:Name=\"Sheet 1\" ss:Name=\"second\" empty=\"\"/>\r\n");
}

// Text goes out whole on one line whatever the width: a line break put into it would be
// part of the text when it is read again.
TEST(XmlParser, TextIsNeverWrapped)
{
    struct Case {
        std::string text;
        int width;
        std::string printed;
    };
    const std::string longWord(100, 'x');
    const std::string longText = "word " + longWord + "   and   more blanks " + longWord;
    const Case cases[] = {
        {longWord, 80, "<t>\r\n   " + longWord + "\r\n</t>\r\n"},
        {"aaa bbb", 5, "<t>\r\n   aaa bbb\r\n</t>\r\n"},
        {"aa bb cc", 80, "<t>\r\n   aa bb cc\r\n</t>\r\n"},
        {longText, 80, "<t>\r\n   " + longText + "\r\n</t>\r\n"},
    };
    for (const Case& c : cases) {
        COXParser parser;
        // Even a width of 5, smaller than "aaa bbb", leaves the text on one line, and runs of
        // blanks inside it are kept.
        parser.SetWrapWidth(c.width);
        // Raw text is used here; it prints its bytes on the indented line like ordinary text in
        // these cases.
        auto text = std::make_unique<COXParserObject>(OX_RAW_TEXT);
        text->Name().SetString(c.text);
        parser.GetRoot()->AddElement("t")->AddChild(std::move(text));
        EXPECT_EQ(Print(parser), c.printed) << c.text;
    }
}

// Markup characters in attribute values and in text are escaped, also right after a
// Chinese character in UTF-8, whose bytes would pair up as a double-byte character.
TEST(XmlParser, MarkupCharactersAreEscapedWherePrinted)
{
    // In the attribute value, quotes, & and < are escaped but > is left as is, as the expected
    // "&lt;b>" shows.
    COXParser parser;
    COXParserElement* ws = parser.GetRoot()->AddElement("Worksheet");
    ws->SetAttribute("ss:Name", "say \"hi\" & <b>");
    auto text = std::make_unique<COXParserObject>(OX_TEXT);
    text->Name().SetString("\xE4\xB8\xAD<\xE6\x96\x87&");  // UTF-8 "中<文&"
    ws->AddChild(std::move(text));
    EXPECT_EQ(Print(parser), "<Worksheet ss:Name=\"say &quot;hi&quot; &amp; &lt;b>\">\r\n"
                             "   \xE4\xB8\xAD&lt;\xE6\x96\x87&amp;\r\n</Worksheet>\r\n");
    // Code page 936 text keeps its pairs whole, the trail byte of 乗 being a backslash.
    COXParser gbk;
    auto pair = std::make_unique<COXParserObject>(OX_TEXT);
    pair->Name().SetString(Gbk("乗<").str());
    gbk.GetRoot()->AddElement("t")->AddChild(std::move(pair));
    // The pair ending in a backslash byte is printed whole, and only the following < becomes an
    // entity.
    EXPECT_EQ(Print(gbk), "<t>\r\n   " + Gbk("乗").str() + "&lt;\r\n</t>\r\n");
}

namespace {

// A random text of quotes, markup characters, runs of blanks, code page 936 and UTF-8
// Chinese, and plain letters.
std::string RandomText(std::mt19937& rng, bool utf8)
{
    // The pieces include markup characters, entity-looking strings, a CDATA closer and blank runs,
    // so the printer's escaping and the reader's entity handling both get tested.
    static const char* const pieces[] = {"\"", "'", "<", ">", "&", "&amp;", " ", "    ", "\t", "\n", "]]>", "a", "Zz",
                                         "0", ";", "=", "/", "&#x41;"};
    std::string text;
    // Between 1 and 30 pieces. About one pick in four is a Chinese run, in UTF-8 or code page 936
    // depending on utf8.
    const int n = 1 + static_cast<int>(rng() % 30);
    for (int i = 0; i < n; ++i) {
        switch (rng() % 4) {
        case 0: text += utf8 ? "\xE4\xB8\xAD\xE6\x96\x87" : Gbk("中文乗").str(); break;
        default: text += pieces[rng() % std::size(pieces)]; break;
        }
    }
    // One text in five gets 90 to 129 blanks and "tail", long enough to pass any wrap width.
    if (rng() % 5 == 0)
        text += std::string(90 + rng() % 40, ' ') + "tail";
    return text;
}

// Removes leading and trailing blanks using the same six characters as isspace in the C locale,
// and returns "" when only blanks are present.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\n\v\f\r");
    return text.substr(first, last - first + 1);
}

// The tree as one text: element names, attributes and texts in document order.
void Describe(COXParserObject* object, std::string& out)
{
    // Text nodes are written with their content so that differences in escaping or trimming show
    // up in the compared string.
    if (object->GetType() == OX_TEXT) {
        out.append("T[").append(object->GetName()).append("]");
        return;
    }
    // Comments, CDATA and other non-element objects give null here and add nothing, so only
    // elements, attributes and texts are compared.
    COXParserElement* e = Element(object);
    if (e == nullptr)
        return;
    out.append("E[").append(e->GetName());
    // Attributes are listed in their stored order, by GetText, so a changed order or value alters
    // the string.
    for (int i = 0; i < e->CountAttributes(); ++i) {
        COXAttribute* a = e->GetAttribute(i);
        out.append(" ").append(a->GetName()).append("=").append(a->GetText());
    }
    out += "](";
    for (int i = 0; i < e->CountChildren(); ++i)
        Describe(e->GetChild(i), out);
    out += ")";
}

} // namespace

// Whatever the tree holds, its printed text parses back to the same tree and texts.
TEST(XmlParser, PrintedTreesParseBackTheSame)
{
    // A fixed seed makes every failing round reproducible. Even rounds use UTF-8 text and odd
    // rounds code page 936 text.
    std::mt19937 rng(4242);
    for (int round = 0; round < 300; ++round) {
        const bool utf8 = round % 2 == 0;
        COXParser parser;
        // open lists every element created so far, not a stack, so a new child may go under any
        // earlier element, including one that already has later siblings.
        std::vector<COXParserElement*> open{parser.GetRoot()->AddElement("Workbook")};
        const int steps = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < steps; ++i) {
            COXParserElement* parent = open[rng() % open.size()];
            if (rng() % 2 == 0) {
                // The name with a colon checks that prefixed names survive printing and reading.
                COXParserElement* child = parent->AddElement(rng() % 2 ? "Row" : "ss:Cell");
                // Zero to two attributes: with a == 2 the name is "x", and with a == 1 it is
                // "ss:Name".
                for (int a = static_cast<int>(rng() % 3); a > 0; --a)
                    child->SetAttribute(a == 1 ? "ss:Name" : "x", RandomText(rng, utf8).c_str());
                open.push_back(child);
            } else {
                // Texts are trimmed first because the reader trims by default; an untrimmed text
                // would read back differently. A text made only of blanks becomes empty and is
                // skipped.
                const std::string text = Trimmed(RandomText(rng, utf8));
                if (text.empty())
                    continue;
                // Texts stand alone: the reader joins neighbouring ones.
                if (parent->CountChildren() > 0 && parent->GetChild(parent->CountChildren() - 1)->GetType() == OX_TEXT)
                    continue;
                // A text is added only when the parent's last child is not already text, because
                // the reader would merge two adjacent texts into one and the trees would differ.
                auto node = std::make_unique<COXParserObject>(OX_TEXT);
                node->Name().SetString(text);
                parent->AddChild(std::move(node));
            }
        }
        // The expected string is taken from the Workbook element before printing, so it reflects
        // the tree as built.
        std::string expected;
        Describe(parser.GetRoot()->GetChild(0), expected);
        const std::string printed = Print(parser);
        COXParser again;
        // Besides succeeding, the reparse must produce no reports at all, so no escape is rejected
        // or flagged.
        Parsed parsed = ParseWith(again, printed);
        ASSERT_EQ(parsed.result, 1) << printed;
        EXPECT_TRUE(parsed.reports.empty()) << printed;
        std::string actual;
        Describe(again.GetRoot()->GetChild(0), actual);
        ASSERT_EQ(actual, expected) << printed;
    }
}

// The element name's second byte is a backslash, checked by the assertion below; parsing must keep
// it as part of the name.
TEST(XmlParser, ChineseNamesAndTextPassThrough)
{
    // The second byte of 乗 is that of a backslash: it stays in the name.
    const std::string name = Gbk("乗表格").str();
    ASSERT_EQ(name[1], '\\');
    const std::string text = "<" + name + " a='" + Gbk("值").str() + "'>" + Gbk("中文").str() + "</" + name + ">";
    COXParser parser;
    ASSERT_EQ(parser.Parse(text.c_str()), 1);
    COXParserElement* e = Element(parser.GetRoot()->GetChild(0));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->GetName()), name);
    // The attribute value and the text, both code page 936 bytes, come back unchanged.
    EXPECT_EQ(std::string(e->FindAttributeByName("a", 1)->GetText()), Gbk("值").str());
    EXPECT_EQ(std::string(e->GetChild(0)->GetName()), Gbk("中文").str());
}

// The fixtures are SpreadsheetML files written by other software, one of them ISO 8859-1 by its
// name. They must parse with no reports and contain a Workbook with a Worksheet.
TEST(XmlParser, SpreadsheetFilesOfOtherProgramsParseAndPrintStably)
{
    for (const char* name : {"spreadsheetml/phpspreadsheet-datavalidations.xml",
                             "spreadsheetml/phpspreadsheet-excel2003.iso8859-1.xml",
                             "spreadsheetml/phpspreadsheet-splits.xml"}) {
        const std::string text = testfiles::ReadText(testfiles::FixturePath(name));
        COXParser parser;
        Parsed p = ParseWith(parser, text);
        EXPECT_EQ(p.result, 1) << name;
        // On failure the first report's message is shown; the conditional avoids indexing an empty
        // vector.
        EXPECT_TRUE(p.reports.empty()) << name << ": " << (p.reports.empty() ? "" : p.reports[0].message);
        COXParserElement* book = parser.GetRoot()->FindElementByPath("Workbook", 0);
        ASSERT_NE(book, nullptr) << name;
        EXPECT_NE(book->FindElementByPath("Worksheet", 0), nullptr) << name;
        // Printing, parsing the print and printing again gives the same text.
        const std::string printed = Print(parser);
        COXParser again;
        ASSERT_EQ(again.Parse(printed.c_str()), 1) << name;
        EXPECT_EQ(Print(again), printed) << name;
    }
}

// Write to a FILE* returns 1 here. The file is rewound before reading because writing leaves the
// position at the end.
TEST(XmlParser, WritesIntoAnOpenFile)
{
    COXParser parser;
    ASSERT_EQ(parser.Parse("<a><b x=1/></a>"), 1);
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(parser.Write(file), 1);
    std::rewind(file);
    char buffer[64] = {};
    // The zero-filled buffer and the size minus one leave room after the bytes read; the string is
    // built from n, the count fread returns.
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(buffer, n), "<a>\r\n   <b x=1/>\r\n</a>\r\n");
}

// With nothing under the root, Write returns 0 and leaves the buffer empty, shown by a last index
// of -1; Parse of a null pointer returns 0.
TEST(XmlParser, WriteOfEmptyTreeReturnsZero)
{
    COXParser parser;
    CMemory out;
    EXPECT_EQ(parser.Write(out), 0);
    EXPECT_EQ(out.GetLastIndex(), -1);
    EXPECT_EQ(parser.Parse(nullptr), 0);
}

// One hundred thousand unclosed nested openings must end in failure with a report of code 106, not
// a crash.
TEST(XmlParser, DeepNestingFailsCleanly)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "<a>";
    COXParser parser;
    Parsed p = ParseWith(parser, text);
    EXPECT_EQ(p.result, 0);
    ASSERT_FALSE(p.reports.empty());
    EXPECT_EQ(p.reports[0].code, 106);
}

// Short random strings from an alphabet of markup characters must never crash Parse or the
// following Write; results are ignored.
TEST(XmlParser, RandomBytesNeverCrash)
{
    unsigned seed = 12345;
    const char alphabet[] = "<>/!?-=\"'&;#x []aA1 \r\n";
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // The length uses the seed left by the previous round, so it ranges from 0 to 63 and
        // varies between rounds.
        const int length = static_cast<int>(seed % 64);
        for (int i = 0; i < length; ++i) {
            // A linear congruential step with fixed constants gives the same inputs on every run.
            seed = seed * 1103515245u + 12345u;
            // Shifting by 16 uses the higher bits, which vary more than the low ones; sizeof
            // alphabet - 1 leaves out the terminating zero.
            text.push_back(alphabet[(seed >> 16) % (sizeof alphabet - 1)]);
        }
        COXParser parser;
        parser.Parse(text.c_str());
        CMemory out;
        parser.Write(out);
    }
}

// A new buffer starts at 8192 bytes of room and is empty, shown by a last index of -1.
TEST(CMemoryBuffer, GrowsByDoublingAndStaysTerminated)
{
    CMemory memory;
    EXPECT_EQ(memory.GetCapacity(), 8192u);
    EXPECT_EQ(memory.GetLastIndex(), -1);
    std::string expected;
    // The pieces total 13890 bytes: 20 for 0 to 9, 270 for 10 to 99, 3600 for 100 to 999 and 10000
    // for 1000 to 2999.
    for (int i = 0; i < 3000; ++i) {
        const std::string piece = std::to_string(i) + ";";
        memory.Append(piece);
        expected += piece;
    }
    ASSERT_GT(expected.size(), 8192u);
    EXPECT_EQ(memory.GetSize(), expected.size());
    EXPECT_EQ(std::string(memory.GetText()), expected);
    // 13890 fits after one doubling to 16384. Adding 8192 more gives 22082, which needs a second
    // doubling to 32768.
    EXPECT_EQ(memory.GetCapacity(), 16384u);
    memory.Append(std::string(8192, 'z'));
    EXPECT_EQ(memory.GetCapacity(), 32768u);
    EXPECT_EQ(memory.GetText()[memory.GetSize()], '\0');
}

// Each case inserts into a fresh buffer and checks the text, the terminator, and room for the text
// plus its zero.
TEST(CMemoryBuffer, InsertsAndTruncatesInPlace)
{
    struct Case {
        std::string before;
        size_t offset;
        std::string inserted;
        std::string after;
    };
    const std::string big(10000, 'b');
    // An offset past the end appends. Inserting into the 10000-byte text grows the block, since
    // 10000 already exceeds the initial 8192.
    const Case cases[] = {
        {"tail", 0, "head ", "head tail"},
        {"ab", 1, "-", "a-b"},
        {"ab", 2, "!", "ab!"},
        {"ab", 99, "!", "ab!"},  // past the end: appended
        {"", 0, "x", "x"},
        {big, 5000, "<in>", big.substr(0, 5000) + "<in>" + big.substr(5000)},  // grows the block
    };
    for (const Case& c : cases) {
        CMemory memory;
        memory.Append(c.before);
        memory.Insert(c.offset, c.inserted.data(), c.inserted.size());
        EXPECT_EQ(std::string(memory.View()), c.after) << c.before.size() << " at " << c.offset;
        EXPECT_EQ(memory.GetText()[memory.GetSize()], '\0');
        EXPECT_GE(memory.GetCapacity(), memory.GetSize() + 1);
    }
    CMemory memory;
    memory.Append(std::string_view("abcdef"));
    memory.Truncate(10);  // not longer: nothing happens
    EXPECT_EQ(std::string(memory.View()), "abcdef");
    memory.Truncate(3);
    EXPECT_EQ(std::string(memory.GetText()), "abc");
    memory.Append(std::string_view("X"));
    EXPECT_EQ(std::string(memory.GetText()), "abcX");
    // Truncating to zero empties the buffer, and GetText still returns an empty terminated string.
    memory.Truncate(0);
    EXPECT_EQ(memory.GetLastIndex(), -1);
    EXPECT_STREQ(memory.GetText(), "");
}

// A large text's block is mapped on its own (asked for here also under the address sanitizer,
// which otherwise keeps every block on the heap): growing past the mapping size, putting a
// head in front, cutting and appending keep every byte and the terminator.
TEST(CMemoryBuffer, MappedBlocksKeepTheTextAcrossGrowth)
{
    // Both a mapped block and, with heapOnly, a heap block are tested. The text grows to three
    // times kMappedFrom so the mapped block is grown more than once.
    for (const bool heapOnly : {false, true}) {
        CMemory memory(heapOnly);
        std::string expected;
        std::string piece;
        for (int i = 0; expected.size() < 3 * CMemory::kMappedFrom; ++i) {
            piece = "<row " + std::to_string(i) + "/>\r\n";
            memory.Append(piece);
            expected += piece;
        }
        // Only the buffer that was not made heap-only ends up mapped.
        EXPECT_EQ(memory.IsMapped(), !heapOnly);
        EXPECT_GE(memory.GetCapacity(), memory.GetSize() + 1);
        const std::string head = "<head>";
        // Inserting at offset 0 moves the whole large text, and every byte must still match.
        memory.Insert(0, head.data(), head.size());
        expected.insert(0, head);
        ASSERT_EQ(memory.GetSize(), expected.size());
        EXPECT_TRUE(memory.View() == expected);
        EXPECT_EQ(memory.GetText()[memory.GetSize()], '\0');
        // After cutting to 5000 bytes and appending three, strlen must be 5003, so the terminator
        // sits right after the new end.
        memory.Truncate(5000);
        memory.Append(std::string_view("end"));
        EXPECT_EQ(std::string(memory.View()), expected.substr(0, 5000) + "end");
        EXPECT_EQ(std::strlen(memory.GetText()), 5003u);
        memory.Clear();
        EXPECT_STREQ(memory.GetText(), "");
    }
}

// Children and attributes keep their order whatever their number; the first is held apart
// from the rest, so the counts around that edge are the ones that matter.
TEST(XmlParser, ChildrenAndAttributesKeepTheirOrderAtEveryCount)
{
    // The counts 0 to 3 test the edge between the first child or attribute and the rest; 17 and
    // 1000 test longer lists.
    for (int count : {0, 1, 2, 3, 17, 1000}) {
        COXParserElement element("e");
        for (int i = 0; i < count; ++i) {
            element.AddElement(std::string("c").append(std::to_string(i)).c_str());
            // Every attribute has the name "a", so each call adds another attribute and never
            // replaces one.
            element.SetAttribute("a", std::to_string(i).c_str());
        }
        ASSERT_EQ(element.CountChildren(), count);
        ASSERT_EQ(element.CountAttributes(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(std::string(element.GetChild(i)->GetName()), std::string("c").append(std::to_string(i)));
            EXPECT_EQ(element.GetChild(i)->GetParentElement(), &element);
            EXPECT_EQ(std::string(element.GetAttribute(i)->GetText()), std::to_string(i));
        }
        // An index equal to the count, or negative, gives null instead of reading outside the
        // list.
        EXPECT_EQ(element.GetChild(count), nullptr);
        EXPECT_EQ(element.GetChild(-1), nullptr);
        EXPECT_EQ(element.GetAttribute(count), nullptr);
        // The first attribute of a name is the one found.
        COXAttribute* found = element.FindAttributeByName("a", 1);
        if (count == 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_STREQ(found->GetText(), "0");
            // With 1000 children, the exact-case path lookup still reaches the last child.
            EXPECT_EQ(element.FindElementByPath(std::string("c").append(std::to_string(count - 1)).c_str(), 1),
                      element.GetChild(count - 1));
        }
        // Clear removes children and attributes together.
        element.Clear();
        EXPECT_EQ(element.CountChildren(), 0);
        EXPECT_EQ(element.CountAttributes(), 0);
    }
}

// Lines and columns of reports stay right after long runs of text, attribute values and names
// that hold line breaks (CR LF counting as one), and those breaks read back as LF.
TEST(XmlParser, PositionsAfterLongRunsOfTextAndValues)
{
    struct Case {
        std::string text;
        int line;
        int column;
    };
    const std::string run(5000, 'x');
    const Case cases[] = {
        {"<a b=\"x\r\ny\">t\r\nuv</c>", 3, 6},
        {"<a>" + run + "</c>", 1, 4 + 5000 + 4},
        {"<a b='" + run + "\n" + run + "'>" + run + "\r\n\r\nq</c>", 4, 5},
        {"<" + run + ">\n</c>", 2, 4},
        {"<a>\xd6\xd0\xce\xc4\r\n\xd6\xd0</c>", 2, 6},
    };
    for (const Case& c : cases) {
        COXParser parser;
        // Trimming is turned off so blanks and line breaks stay in the text, leaving the positions
        // to be counted through all of them.
        parser.SetTrimText(false);
        Parsed p = ParseWith(parser, c.text);
        ASSERT_EQ(p.reports.size(), 1u) << c.text.substr(0, 40);
        EXPECT_EQ(p.reports[0].code, 107);
        EXPECT_EQ(p.reports[0].line, c.line) << c.text.substr(0, 40);
        EXPECT_EQ(p.reports[0].column, c.column) << c.text.substr(0, 40);
    }
    COXParser parser;
    parser.SetTrimText(false);
    // CR LF inside an attribute value and inside text is read as LF, while a lone CR is kept as it
    // is.
    ASSERT_EQ(parser.Parse("<a b=\"x\r\ny\">t\r\nu&amp;v\rw</a>"), 1);
    COXParserElement* a = Element(parser.GetRoot()->GetChild(0));
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->FindAttributeByName("b", 1)->GetText(), "x\ny");
    EXPECT_STREQ(a->GetChild(0)->GetName(), "t\nu&v\rw");
}

// Names and texts of up to 15 bytes are kept inside the string, longer ones in a block: texts
// that cross that limit by setting, appending (from the string itself too), cutting and
// trimming keep every byte, zero bytes within them included, through copies and moves.
TEST(XmlQuickString, TextsKeepTheirBytesAcrossTheInPlaceLimit)
{
    // The lengths sit around the 15-byte in-place limit, and every pair is joined, so appending
    // crosses the limit in both directions.
    const std::string lengths[] = {"", "a", std::string(14, 'b'), std::string(15, 'c'), std::string(16, 'd'),
                                   std::string(300, 'e')};
    for (const std::string& first : lengths) {
        for (const std::string& second : lengths) {
            COXQuickString text;
            text.SetString(first);
            text.AppendString(second.c_str());
            const std::string joined = first + second;
            ASSERT_EQ(std::string(text.View()), joined) << first.size() << "+" << second.size();
            EXPECT_EQ(text.GetLength(), static_cast<int>(joined.size()));
            EXPECT_EQ(std::strlen(text.GetString()), joined.size());  // terminated where it ends
            COXQuickString copy(text);
            COXQuickString moved(std::move(copy));
            EXPECT_EQ(std::string(moved.View()), joined);
            // A moved-from string is left empty, and copy-assigning over it must restore the full
            // text.
            EXPECT_TRUE(copy.IsEmpty());
            copy = moved;
            moved = COXQuickString("x");
            EXPECT_EQ(std::string(copy.View()), joined);
            EXPECT_STREQ(moved.GetString(), "x");
            text.SetString(text.GetString());  // a text set from itself stays
            EXPECT_EQ(std::string(text.View()), joined);
            // AppendN reads from the string's own buffer. When the text is shorter than 20 bytes,
            // only its own bytes are added, as the substr in the expected value shows.
            text.AppendN(text.GetString(), 20);  // and appending from itself doubles it
            EXPECT_EQ(std::string(text.View()), joined + joined.substr(0, 20));
        }
    }
    COXQuickString text;
    text.SetString(std::string("ab\0cd", 5));
    EXPECT_EQ(text.View(), std::string_view("ab\0cd", 5));
    EXPECT_EQ(text.GetLength(), 5);
    EXPECT_EQ(text.Compare("ab", 1), 1);  // compared as a C string, up to the zero byte
    text.SetString(std::string("\0x", 2));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(text.GetLength(), 0);
    text.SetString("  \t spaced out text of some length \r\n");
    text.Trim();
    EXPECT_STREQ(text.GetString(), "spaced out text of some length");
    text.Truncate(6);
    EXPECT_STREQ(text.GetString(), "spaced");
    text.Truncate(500);  // room, not text
    EXPECT_STREQ(text.GetString(), "spaced");
    // Forty appends grow "spaced" from 6 to 46 bytes, crossing the in-place limit one character at
    // a time.
    for (int i = 0; i < 40; ++i)
        text.Append(static_cast<char>('0' + i % 10));
    EXPECT_EQ(text.GetLength(), 46);
    EXPECT_EQ(std::string(text.View()).substr(6, 12), "012345678901");
    // SetSubstring keeps only the first 3 characters of the given text.
    text.SetSubstring("abcdefghijklmnopqrstuvwxyz", 3);
    EXPECT_STREQ(text.GetString(), "abc");
    // Setting from a null pointer leaves the string empty.
    text.SetString(static_cast<const char*>(nullptr));
    EXPECT_TRUE(text.IsEmpty());
    // Take moves the text out as a std::string; a long text taken this way leaves its source
    // empty.
    EXPECT_EQ(std::move(text).Take(), "");
    COXQuickString taken("a text longer than fifteen bytes");
    EXPECT_EQ(std::move(taken).Take(), "a text longer than fifteen bytes");
    EXPECT_TRUE(taken.IsEmpty());
}

// The text of every byte (EveryByteText) printed as the format printed it before its escaping
// was shared with the other formats (the golden file holds those bytes).
TEST(XmlParser, EveryByteOfATextAndAnAttributeIsPrintedAsBefore)
{
    // The DOCTYPE with an entity is parsed first, so the printed document also carries that markup
    // before the added element.
    const std::string value = EveryByteText();
    COXParser parser;
    ASSERT_EQ(parser.Parse("<!DOCTYPE d [<!ENTITY tab \"&#9;\">]><d/>"), 1);
    COXParserElement* element = parser.GetRoot()->AddElement("e");
    element->SetAttribute("v", value.c_str());
    auto text = std::make_unique<COXParserObject>(OX_TEXT);
    text->Name().SetString(value);
    element->AddChild(std::move(text));
    const std::string printed = Print(parser);
    // When BRELLIX_TEST_OUT is set, the printed text is also saved there for inspection; the
    // comparison below is the actual check.
    if (const char* out = std::getenv("BRELLIX_TEST_OUT"))
        files::WriteAtomically(std::string(out) + "/every-byte-spreadsheet.xml", printed);
    // The expected bytes come from the golden file in the source tree; a missing file fails the
    // test through the ASSERT_TRUE.
    const auto golden = files::ReadAll(std::string(BRELLIX_SOURCE_DIR) + "/tests/spreadsheet/golden/every-byte.xml");
    ASSERT_TRUE(golden);
    EXPECT_EQ(printed, *golden);
}

// A tree of every kind of object (declaration, document type, comments, processing
// instructions, character data, attributes of each kind, empty elements, elements whose only
// child prints nothing, texts and raw texts, levels deeper than any printed before) printed as
// the printer printed it before its printing was shared with the other formats (the golden
// file holds those bytes); into a file it prints the same.
TEST(XmlParser, ATreeOfEveryKindOfObjectIsPrintedAsBefore)
{
    COXParser parser;
    // The whole source is converted to code page 936, so the sheet name and the encoding
    // declaration agree with the bytes that are parsed.
    const std::string text = Gbk("<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
                                 "<!DOCTYPE book [<!ENTITY tab \"&#9;\">]>\n"
                                 "<!-- a comment -->\n"
                                 "<Workbook a=\"1 &amp; 2 &lt; 3 &gt; &quot;q&quot; 'x'\" n=42 b='&#9;'>\n"
                                 "  <Styles/>\n"
                                 "  <Worksheet ss:Name=\"表\">\n"
                                 "    <![CDATA[raw <b> & text]]>\n"
                                 "    <Row><Cell>text &amp; more &gt; &#9; tab &lt;x&gt;</Cell><Cell>   </Cell></Row>\n"
                                 "    <?pi inside?>\n"
                                 "    <Empty></Empty>\n"
                                 "    <!-- another -->\n"
                                 "    <a><b><c><d><e>deep</e></d></c></b></a>\n"
                                 "  </Worksheet>\n"
                                 "</Workbook>\n")
                                .str();
    ASSERT_EQ(ParseWith(parser, text).result, 1);
    COXParserElement* book = parser.GetRoot()->FindElementByPath("Workbook", 0);
    ASSERT_NE(book, nullptr);
    // After parsing, the test adds an attribute with no value, a raw text with blanks and markup
    // characters, an element whose only child is blank text, and an element with an empty
    // attribute.
    auto none = std::make_unique<COXAttribute>();
    none->SetName("empty");
    book->AddAttribute(std::move(none));
    auto raw = std::make_unique<COXParserObject>(OX_RAW_TEXT);
    raw->Name().SetString("  raw & <kept>  ");
    book->AddChild(std::move(raw));
    auto blank = std::make_unique<COXParserObject>(OX_TEXT);
    blank->Name().SetString(" \t ");
    book->AddElement("OnlyBlank")->AddChild(std::move(blank));
    book->AddElement("Last")->SetAttribute("v", "");
    const std::string printed = Print(parser);
    if (const char* out = std::getenv("BRELLIX_TEST_OUT"))
        files::WriteAtomically(std::string(out) + "/every-kind-spreadsheet.xml", printed);
    const auto golden = files::ReadAll(std::string(BRELLIX_SOURCE_DIR) + "/tests/spreadsheet/golden/every-kind.xml");
    ASSERT_TRUE(golden);
    EXPECT_EQ(printed, *golden);

    // The same tree written to a FILE* must give exactly the bytes printed into memory.
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(parser.Write(file), 1);
    std::rewind(file);
    std::string fromFile;
    char buffer[256];
    // The file is read back in 256-byte chunks until fread returns 0, so output of any length is
    // compared whole.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        fromFile.append(buffer, n);
    std::fclose(file);
    EXPECT_EQ(fromFile, printed);
}
