// Every kind of character a user types or pastes (ASCII, the euro sign, characters of every
// double-byte range of the code page, tabs and line breaks), in every text an item keeps, as the
// program started over a real store in the test's folder saves it and opens it again from the
// store: nothing is reported damaged and nothing has changed.
#include "ShellTestSupport.h"

#include "mapdoc/CFloatNode.h"
#include "mapdoc/CMapDocument.h"
#include "pages/CChildFrame6.h"
#include "pages/CChildFrame7.h"
#include "platform/base/CodePage.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "shell/ShellIds.h"
#include "shell/SideBars.h"
#include "sidebars/CMyBarBottom.h"

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace shelltest;
using namespace shell;

namespace {

// One character of each edge of the code page's double-byte ranges, as the program's conversion
// writes them (code page bytes): for every lead byte its first and its last character, and for
// every trail byte one character that ends with it.
const std::vector<std::string>& DoubleByteCharacters()
{
    static const std::vector<std::string> characters = [] {
        std::map<unsigned, std::string> byCode;
        for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF)
                continue;
            const std::string bytes = codepage::FromUtf16(std::u16string(1, static_cast<char16_t>(cp)));
            if (bytes.size() == 2)
                byCode[(static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1])] = bytes;
        }
        std::map<unsigned, std::string> kept;
        std::map<unsigned, bool> trailSeen;
        for (auto it = byCode.begin(); it != byCode.end(); ++it) {
            const unsigned lead = it->first >> 8;
            const auto next = std::next(it);
            const bool firstOfLead = it == byCode.begin() || (std::prev(it)->first >> 8) != lead;
            const bool lastOfLead = next == byCode.end() || (next->first >> 8) != lead;
            if (firstOfLead || lastOfLead || !trailSeen[it->first & 0xFF])
                kept[it->first] = it->second;
            trailSeen[it->first & 0xFF] = true;
        }
        std::vector<std::string> out;
        for (const auto& [code, bytes] : kept)
            out.push_back(bytes);
        return out;
    }();
    return characters;
}

// Lines of text (code page 936) that hold between them every class of character: printable
// ASCII, the euro sign at the start, inside and at the end, tabs, and the double-byte
// characters, 40 to a line.
std::vector<std::string> TypedLines()
{
    std::vector<std::string> lines;
    std::string ascii;
    for (char c = 0x20; c < 0x7F; ++c)
        ascii.push_back(c);
    lines.push_back(ascii);
    lines.push_back(codepage::Utf8ToGbk("€ 价格\t€12.50\t合计 €"));
    std::string line;
    for (const std::string& character : DoubleByteCharacters()) {
        line += character;
        if (line.size() >= 80) {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(line);
    lines.push_back(codepage::Utf8ToGbk("€"));
    return lines;
}

std::string JoinedLines(const std::vector<std::string>& lines, const std::string& lineEnd)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? lineEnd : "") + lines[i];
    return text;
}

// The text with every line end written as "\n", for texts whose control keeps line ends in a
// form of its own.
std::string OneLineEnd(std::string text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Where two texts part, for a failure message.
std::string WhereTheyPart(const std::string& expected, const std::string& actual)
{
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    if (at == expected.size() && at == actual.size())
        return "equal";
    return "byte " + std::to_string(at) + " of " + std::to_string(expected.size()) + "/" +
           std::to_string(actual.size()) + ": expected " + ByteHex(expected.substr(at, 8)) + ", got " +
           ByteHex(actual.substr(at, 8));
}

class TypedTextRoundTrip : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
        ASSERT_TRUE(Start());
    }

    int ActiveId() { return Frame().GetChildFrameId(Frame().MDIGetActive()); }
    CMyBarBottom& Bar() { return *Frame().DockedBars()->BottomContent(); }

    // Opens a stored item as from the library; no box may come up on the way.
    void Reopen(int id)
    {
        const size_t before = boxes.shown.size();
        Frame().OpenOrActivateItem(id);
        Settle();
        ASSERT_EQ(ActiveId(), id);
        for (size_t i = before; i < boxes.shown.size(); ++i)
            ADD_FAILURE() << "opening said: " << boxes.shown[i].caption << ": " << boxes.shown[i].text;
    }

    // Selects a node as a click does, so that the shown bottom bar follows it.
    void Select(MapChildFrame& map, CTreeNode* node)
    {
        map.View().Canvas().SelectNode(node);
        map.View().Canvas().NotifySelectionProperties(0, 0);
        Settle();
    }

    std::string BarText()
    {
        CString text;
        Bar().Text().GetWindowText(text);
        return text.str();
    }

    // A table's cells (code page 936) by column and row, the empty ones left out.
    static std::map<std::pair<int, long>, std::string> Cells(MyCug& grid)
    {
        std::map<std::pair<int, long>, std::string> cells;
        for (long row = 0; row < grid.GetNumberRows(); ++row) {
            for (int col = 0; col < grid.GetNumberCols(); ++col) {
                const char* text = grid.QuickGetText(col, row);
                if (text && *text)
                    cells[{col, row}] = text;
            }
        }
        return cells;
    }

    static void ExpectSameCells(const std::map<std::pair<int, long>, std::string>& expected,
                                const std::map<std::pair<int, long>, std::string>& actual)
    {
        EXPECT_EQ(expected.size(), actual.size());
        for (const auto& [cell, text] : expected) {
            const auto found = actual.find(cell);
            if (found == actual.end()) {
                ADD_FAILURE() << "cell " << cell.first << "," << cell.second << " is gone";
                continue;
            }
            EXPECT_TRUE(found->second == text) << "cell " << cell.first << "," << cell.second << ": "
                                               << WhereTheyPart(text, found->second);
        }
    }
};

} // namespace

// A map whose node titles (typed and set), memo, relation text, connection word, free node and
// bottom-bar pages (text and table, of a node and of the map itself) hold every kind of
// character: saved, closed and opened again, every text is what it was.
TEST_F(TypedTextRoundTrip, EveryTextOfAMapReadsBackUnchanged)
{
    const std::vector<std::string> lines = TypedLines();
    const std::string whole = JoinedLines(lines, "\r\n");
    MapChildFrame* map = NewMap();
    ASSERT_NE(map, nullptr);
    const int id = ActiveId();
    CMapDocument& doc = map->Document();

    // Titles typed as a user types them: Insert, the characters, Enter.
    const std::vector<std::string> typed = {"€", "€100", "价格 €", "丂齄﹫〇ˊ", lines[0]};
    for (const std::string& title : typed) {
        Select(*map, doc.RightRoot);
        backend.PressKey(VK_INSERT);
        backend.TypeText(codepage::GbkToUtf8(codepage::Utf8ToGbk(title)));
        backend.PressKey(VK_RETURN);
        Settle();
    }
    std::multiset<std::string> titles, wanted;
    for (const CTreeNode* n = doc.RightRoot->FirstChild; n; n = n->NextSibling)
        titles.insert(n->Title.Text.str());
    for (const std::string& title : typed)
        wanted.insert(codepage::Utf8ToGbk(title));
    EXPECT_TRUE(titles == wanted) << "the typed titles are the characters typed";

    // Every line as a title of its own, the whole text (tabs and line breaks) in one, its memo,
    // a relation line's text, a connection word and a free node.
    CTreeNode* holder = doc.AppendChild(doc.LeftRoot, CString(whole), 0, true, false);
    for (const std::string& line : lines)
        doc.AppendChild(holder, CString(line), 0, true, false);
    holder->Memo = std::make_unique<CMemoNode>(CString(whole));
    CFloatNode* free = doc.AddFloatNode(40, 40, CString(whole), 0);
    CLinkLine& line = doc.RelationLines[static_cast<size_t>(doc.TakeLineSlot())];
    line.Start = holder;
    line.End = free;
    line.Text = CString(whole);
    CNodeArm& arm = doc.NodeArms[static_cast<size_t>(doc.TakeArmSlot())];
    arm.InUse = 1;
    arm.Target = holder;
    arm.Text = CString(whole);
    holder->Conn = 1;
    holder->Attachment.Id = 4;
    holder->Attachment.Shown = 1;
    doc.CommitChange(0);

    // The bottom bar's pages of the marked node and of the map itself.
    Command(ID_MAP_BOTTOM_BAR);
    Select(*map, holder);
    ASSERT_EQ(Bar().NodeCode(), holder->Code);
    const CString holderCode = holder->Code;
    Bar().Text().SetText(CString(whole));
    for (size_t i = 0; i < lines.size(); ++i)
        Bar().Grid().QuickSetText(static_cast<int>(i % 15), static_cast<long>(i / 15 * 2), lines[i].c_str());
    const std::string nodePage = BarText();
    const auto nodeTable = Cells(Bar().Grid());
    EXPECT_EQ(OneLineEnd(nodePage), OneLineEnd(whole));
    Select(*map, doc.RightRoot);
    ASSERT_EQ(Bar().NodeCode(), CString("N1217"));
    Bar().Text().SetText(CString(lines[1] + "\r\n" + lines.back()));
    Bar().Grid().QuickSetText(0, 0, lines[1].c_str());
    const std::string mapPage = BarText();
    const auto mapTable = Cells(Bar().Grid());

    const std::string before = doc.ExportMapXml().str();
    SaveAndClose();
    Reopen(id);
    MapChildFrame* again = Frame().ActiveMapFrame();
    ASSERT_NE(again, nullptr);
    CMapDocument& back = again->Document();
    EXPECT_TRUE(back.ExportMapXml().str() == before) << WhereTheyPart(before, back.ExportMapXml().str());
    CTreeNode* read = back.LeftRoot->FirstChild;
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->Title.Text.str() == whole) << WhereTheyPart(whole, read->Title.Text.str());
    ASSERT_NE(read->Memo, nullptr);
    EXPECT_TRUE(read->Memo->Text.str() == whole) << WhereTheyPart(whole, read->Memo->Text.str());
    size_t child = 0;
    for (const CTreeNode* n = read->FirstChild; n && child < lines.size(); n = n->NextSibling, ++child)
        EXPECT_TRUE(n->Title.Text.str() == lines[child]) << child << ": " << WhereTheyPart(lines[child], n->Title.Text.str());
    EXPECT_EQ(child, lines.size());

    if (!Frame().m_bottomBarShown)
        Command(ID_MAP_BOTTOM_BAR);
    Select(*again, read);
    ASSERT_EQ(Bar().NodeCode(), holderCode);
    EXPECT_TRUE(BarText() == nodePage) << WhereTheyPart(nodePage, BarText());
    ExpectSameCells(nodeTable, Cells(Bar().Grid()));
    Select(*again, back.RightRoot);
    EXPECT_TRUE(BarText() == mapPage) << WhereTheyPart(mapPage, BarText());
    ExpectSameCells(mapTable, Cells(Bar().Grid()));
    EXPECT_FALSE(Frame().HasUnsavedItem());
}

// A document typed line by line (tabs and Enter as keys): saved, closed and opened again, it
// shows the same text.
TEST_F(TypedTextRoundTrip, ADocumentReadsBackWhatWasTyped)
{
    const std::vector<std::string> lines = TypedLines();
    Command(ID_NEW_DOCUMENT);
    auto* doc = dynamic_cast<CChildFrame6*>(Frame().MDIGetActive());
    ASSERT_NE(doc, nullptr);
    const int id = ActiveId();
    doc->DocumentView().Edit().SetFocus();
    for (const std::string& line : lines) {
        size_t from = 0;
        for (size_t tab = line.find('\t'); ; tab = line.find('\t', from)) {
            backend.TypeText(codepage::GbkToUtf8(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from)));
            if (tab == std::string::npos)
                break;
            backend.PressKey(VK_TAB);
            from = tab + 1;
        }
        backend.PressKey(VK_RETURN);
    }
    Settle();
    auto shown = [&] {
        auto* open = dynamic_cast<CChildFrame6*>(Frame().MDIGetActive());
        CString text;
        if (open)
            open->DocumentView().Edit().GetTextRange(0, open->DocumentView().Edit().GetTextLength(), text);
        return text.str();
    };
    const std::string typed = shown();
    EXPECT_TRUE(OneLineEnd(typed) == OneLineEnd(JoinedLines(lines, "\n") + "\n"))
        << WhereTheyPart(OneLineEnd(JoinedLines(lines, "\n") + "\n"), OneLineEnd(typed));
    SaveAndClose();
    Reopen(id);
    EXPECT_TRUE(shown() == typed) << WhereTheyPart(typed, shown());
    EXPECT_FALSE(Frame().HasUnsavedItem());
}

// Tables with the euro sign in the first cell, in a middle one, in the last one, and one holding
// every kind of character (a cell per line, tabs and line breaks in one): each typed or set,
// saved, closed and opened again without a warning, every cell as it was, and saved again
// unchanged.
TEST_F(TypedTextRoundTrip, ATableWithTheEuroSignAnywhereReadsBackWhole)
{
    const std::vector<std::string> lines = TypedLines();
    const std::string euro = codepage::Utf8ToGbk("€");
    struct Case {
        const char* name;
        std::vector<std::pair<int, long>> typedEuro;  // cells the euro sign is typed into
        bool everything;
    };
    const Case cases[] = {
        {"first cell", {{0, 0}}, false},
        {"a middle cell", {{12, 24}}, false},
        {"the last cell", {{25, 49}}, false},
        {"first, middle and last, and every kind of character", {{0, 0}, {12, 24}, {25, 49}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Command(ID_NEW_TABLE);
        auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
        ASSERT_NE(table, nullptr);
        const int id = ActiveId();
        MyCug& grid = table->m_view.Grid();
        ASSERT_EQ(grid.GetNumberRows(), 50);
        ASSERT_EQ(grid.GetNumberCols(), 26);
        if (c.everything) {
            for (size_t i = 0; i < lines.size(); ++i)
                grid.QuickSetText(1 + static_cast<int>(i % 10), 1 + static_cast<long>(i / 10), lines[i].c_str());
            // Line breaks in a cell, as a user puts them: in a cell that wraps its text.
            CUGCell wrapping;
            grid.GetCell(20, 30, &wrapping);
            wrapping.SetText(JoinedLines(lines, "\r\n").c_str());
            wrapping.SetPropertyFlags(wrapping.GetPropertyFlags() | UGCELL_MULTILINE_SET);
            grid.SetCell(20, 30, &wrapping);
            grid.QuickSetText(21, 30, (lines[1] + "\t" + lines[2]).c_str());
        }
        for (const auto& [col, row] : c.typedEuro) {
            grid.GotoCell(col, row);
            grid.SetFocus();
            Settle();
            backend.TypeText("€");
            backend.PressKey(VK_RETURN);
            Settle();
            ASSERT_EQ(std::string(grid.QuickGetText(col, row)), euro) << col << "," << row;
        }
        EXPECT_TRUE(Frame().HasUnsavedItem());
        const auto cells = Cells(grid);
        SaveAndClose();
        Reopen(id);
        auto* open = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
        ASSERT_NE(open, nullptr);
        ExpectSameCells(cells, Cells(open->m_view.Grid()));
        EXPECT_EQ(open->m_view.Grid().GetNumberRows(), 50);
        // Saved again as it opened and opened once more, it is still the same.
        PressCtrl('S');
        PressCtrl(VK_F4);
        Reopen(id);
        open = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
        ASSERT_NE(open, nullptr);
        ExpectSameCells(cells, Cells(open->m_view.Grid()));
        PressCtrl(VK_F4);
        ASSERT_EQ(Frame().ItemCount(), 0);
    }
}
