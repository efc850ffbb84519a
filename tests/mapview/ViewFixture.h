/*
 * Wraps a MapCanvas in a headless window for tests. The constructor can fill the sample map, then
 * creates the window, turns off blinking, calls CommitChange(1), focuses the canvas and drains the
 * queue, so each test starts idle. Key and Type inject input through the back end and run it until
 * idle, so their effects are visible when they return. The free helpers turn the GBK trees and
 * selection into UTF-8 strings, and find nodes by UTF-8 title. ReportingShell collects what the
 * canvas reports.
 */
#pragma once
// A canvas in a window of the headless back end with a small two-sided map, keys and text typed
// through the back end (the same translation as real input), a shell that records what the
// view reports, and a compact text form of both trees for comparisons.
#include "SampleMap.h"
#include "StandInShell.h"
#include "mapview/CBasicEdit.h"
#include "mapview/MapCanvas.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/GlobalMemory.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Appends every reported selection in arrival order; CopyBuffer hands out the same member each
// time, so copied text stays there between calls.
struct ReportingShell : StandInShell {
    std::vector<SelectionProperties> reports;
    CString buffer;
    void NotifySelectionProperties(const SelectionProperties& p) override { reports.push_back(p); }
    CString& CopyBuffer() override { return buffer; }
};

// "C" heads with right branches a (a1, a2) and b, left branches c (c1) and d.
inline void FillSmallMap(CMapDocument& doc)
{
    // Both roots get the same title, so a title alone cannot name either root; FindTitle uses
    // "<R>" and "<L>" for them.
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
        root->Title.Text = "C";
    // Only nodes that get children are kept in a variable; the other results of AppendChild are
    // dropped.
    CTreeNode* a = doc.AppendChild(doc.RightRoot, "a", 0x800080, true, false);
    doc.AppendChild(a, "a1", 0x800080, true, false);
    doc.AppendChild(a, "a2", 0x800080, true, false);
    doc.AppendChild(doc.RightRoot, "b", 0x800080, true, false);
    CTreeNode* c = doc.AppendChild(doc.LeftRoot, "c", 0x800080, true, false);
    doc.AppendChild(c, "c1", 0x800080, true, false);
    doc.AppendChild(doc.LeftRoot, "d", 0x800080, true, false);
}

// Titles in UTF-8; a folded node ends in "~", a shown symbol adds "#index", children in brackets.
inline std::string Shape(const CTreeNode* n)
{
    std::string s = codepage::GbkToUtf8(n->Title.Text.view());
    // A folded node gets "~" even when it has no children.
    if (!n->Open)
        s += "~";
    if (n->Symbol.Shown)
        s.append("#").append(std::to_string(n->Symbol.Id));
    if (n->FirstChild) {
        s += "[";
        // Commas go only between siblings, e.g. a node a with open children a1 and a2 and no
        // symbols gives "a[a1,a2]".
        for (const CTreeNode* c = n->FirstChild; c; c = c->NextSibling)
            s += Shape(c) + (c->NextSibling ? "," : "");
        s += "]";
    }
    return s;
}

inline std::string Shape(const CMapDocument& doc) { return "R:" + Shape(doc.RightRoot) + " L:" + Shape(doc.LeftRoot); }

inline CTreeNode* FindTitle(CMapDocument& doc, const std::string& utf8)
{
    // The roots are matched by these markers because the search below starts at each root's first
    // child and never compares a root's title.
    if (utf8 == "<R>")
        return doc.RightRoot;
    if (utf8 == "<L>")
        return doc.LeftRoot;
    // Stored titles are GBK, so the UTF-8 argument is converted once and compared exactly.
    const CString title = Gbk(utf8);
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
        for (CTreeNode* n = root->FirstChild; n; n = CTreeNode::GetNextInSubtree(n, root))
            if (n->Title.Text == title)
                return n;
    // Select passes this null straight to SelectNode.
    return nullptr;
}

// Names the selection the way FindTitle takes it, with "-" for no selection.
inline std::string SelectedName(const CMapDocument& doc)
{
    const CTreeNode* n = doc.SelectedNode;
    if (!n)
        return "-";
    if (n == doc.RightRoot)
        return "<R>";
    if (n == doc.LeftRoot)
        return "<L>";
    return codepage::GbkToUtf8(n->Title.Text.view());
}

inline void PutClipboardText(const std::string& bytes)
{
    // If the clipboard cannot be opened, nothing is placed and no error is given.
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    // One extra byte, so memcpy also copies the terminating NUL from c_str().
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    std::memcpy(GlobalLock(block), bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

struct ViewFixture {
    headless::HeadlessBackend backend;
    ReportingShell shell;
    std::unique_ptr<MapCanvas> canvas;
    HWND hwnd = nullptr;

    // A sharedShell lets several fixtures report to one shell; the member shell then goes unused.
    explicit ViewFixture(bool fill = true, ReportingShell* sharedShell = nullptr, SIZE size = SIZE{900, 600})
    {
        // The map is filled before Create, so the window is created over the filled document.
        canvas = std::make_unique<MapCanvas>(sharedShell ? *sharedShell : shell);
        if (fill)
            FillSmallMap(canvas->Document());
        hwnd = canvas->Create(nullptr, RECT{0, 0, size.cx, size.cy}, 0);
        canvas->Painter().BlinkingOn = false;
        canvas->Document().CommitChange(1);
        SetFocus(hwnd);
        backend.RunUntilIdle();
    }
    // The window is destroyed and its messages handled while the canvas still exists; only then is
    // the canvas freed. IsWindow covers tests that destroyed it themselves.
    ~ViewFixture()
    {
        if (hwnd && IsWindow(hwnd))
            DestroyWindow(hwnd);
        backend.RunUntilIdle();
        canvas.reset();
    }
    CMapDocument& Doc() { return canvas->Document(); }
    void Select(const std::string& utf8) { canvas->SelectNode(FindTitle(Doc(), utf8)); }
    void Key(UINT vk, UINT mods = 0)
    {
        backend.PressKey(vk, mods);
        backend.RunUntilIdle();
    }
    void Type(const std::string& utf8)
    {
        backend.TypeText(utf8);
        backend.RunUntilIdle();
    }
    // The number of undo entries.
    int Depth() { return static_cast<int>(Doc().UndoList.size()); }
    bool EditorOpen() const { return canvas->Editor() != nullptr; }
    std::string EditorText() const
    {
        return canvas->Editor() ? codepage::GbkToUtf8(canvas->Editor()->GetText().view()) : std::string("<none>");
    }
};
