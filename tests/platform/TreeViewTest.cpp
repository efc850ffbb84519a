/*
 * Tests a tree-view control through its messages and through mouse and keyboard input from the
 * headless backend. The fixture creates a top-level parent with a tree child (control id 77) and
 * installs a handler for the parent's WM_NOTIFY. The handler copies each notification into
 * `notes`, keeps the text of each end-of-edit, and replies with the value stored for that code in
 * `replies`, or 0. Each test sets `replies`, sends messages or input, and then checks the
 * notification codes and their records, item relations, hit tests, edit windows and painted
 * pixels.
 */
#include "ControlTestSupport.h"

#include "platform/controls/ImageList.h"
#include "platform/controls/TreeView.h"

#include <cstring>
#include <map>

using controltest::MakeBitmap;
using controltest::Notification;

namespace {

// Tells how many bytes of each notification to copy, which must cover the struct that As<T>()
// later reads; codes not listed, such as NM_RCLICK, keep only the NMHDR.
std::size_t TreeRecordSize(UINT code)
{
    switch (code) {
    case TVN_SELCHANGING:
    case TVN_SELCHANGED:
    case TVN_ITEMEXPANDING:
    case TVN_ITEMEXPANDED:
    case TVN_BEGINDRAG:
    case TVN_DELETEITEM: return sizeof(NMTREEVIEW);
    case TVN_BEGINLABELEDIT:
    case TVN_ENDLABELEDIT: return sizeof(NMTVDISPINFO);
    case TVN_KEYDOWN: return sizeof(NMTVKEYDOWN);
    default: return sizeof(NMHDR);
    }
}

} // namespace

class TreeViewTest : public windowtest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        InitCommonControls();
        parent = TopLevel();
        // Handles only WM_NOTIFY sent to the parent; returning false leaves every other message to
        // the default handling.
        windowtest::CurrentHandler() = [this](HWND hwnd, UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
            if (hwnd != parent || message != WM_NOTIFY)
                return false;
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            Notification n{header->code, {}};
            const auto* bytes = reinterpret_cast<const unsigned char*>(header);
            // The notification struct exists only while SendMessage runs, so it is copied byte by
            // byte.
            n.record.assign(bytes, bytes + TreeRecordSize(header->code));
            if (header->code == TVN_ENDLABELEDIT) {
                const char* text = reinterpret_cast<const NMTVDISPINFO*>(header)->item.pszText;
                // pszText is null when the edit was cancelled; "<null>" records that case.
                editedTexts.push_back(text ? text : "<null>");
            }
            notes.push_back(n);
            auto reply = replies.find(header->code);
            // A code with no entry is answered with 0, which lets selection, expansion and editing
            // go ahead; TRUE refuses them.
            result = reply == replies.end() ? 0 : reply->second;
            return true;
        };
        // TVS_LINESATROOT gives root items buttons too, which the hit tests at x = 9 rely on;
        // control id 77 comes back as hdr.idFrom.
        tree = CreateWindowEx(0, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES |
                                                      TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                              10, 10, 300, 200, parent, reinterpret_cast<HMENU>(77), nullptr, nullptr);
        // A fixed 20 px row height makes the pixel coordinates in the tests predictable: row n
        // starts at y = 20 × n.
        SendMessage(tree, TVM_SETITEMHEIGHT, 20, 0);
    }

    HTREEITEM Insert(HTREEITEM under, const char* text, HTREEITEM after = TVI_LAST, LPARAM data = 0, int image = 0)
    {
        TVINSERTSTRUCT in;
        in.hParent = under;
        in.hInsertAfter = after;
        in.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        in.item.pszText = const_cast<char*>(text);
        in.item.lParam = data;
        in.item.iImage = image;
        in.item.iSelectedImage = image;
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
    }
    HTREEITEM Next(HTREEITEM item, UINT relation)
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
    }
    // The buffer starts zeroed, so a failed TVM_GETITEM, for example on a deleted handle, reads as
    // "".
    std::string Text(HTREEITEM item)
    {
        char buffer[64] = {};
        TVITEM it;
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = buffer;
        it.cchTextMax = sizeof buffer;
        SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
        return buffer;
    }
    // TVM_GETITEMRECT takes the item handle in the first bytes of the RECT it fills; `label` true
    // asks for the text rectangle only, false for the whole row.
    RECT ItemRect(HTREEITEM item, bool label)
    {
        RECT r;
        std::memcpy(static_cast<void*>(&r), &item, sizeof item);
        EXPECT_TRUE(SendMessage(tree, TVM_GETITEMRECT, label, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    std::vector<UINT> Codes() const
    {
        std::vector<UINT> codes;
        for (const Notification& n : notes)
            codes.push_back(n.code);
        return codes;
    }
    // Searches from the newest note, so it finds the latest notification of that code; null if
    // there is none.
    const Notification* Last(UINT code) const
    {
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }
    // root A (A1, A2 (A2a)), B, C
    void Build()
    {
        a = Insert(TVI_ROOT, "A", TVI_LAST, 1);
        c = Insert(TVI_ROOT, "C", TVI_LAST, 3);
        b = Insert(TVI_ROOT, "B", a, 2);  // after A
        a1 = Insert(a, "A1", TVI_LAST, 11);
        a2 = Insert(a, "A2", TVI_LAST, 12);
        a2a = Insert(a2, "A2a", TVI_LAST, 121);
    }

    HWND parent = nullptr;
    HWND tree = nullptr;
    // Not set until Build runs; only tests that call Build may use them.
    HTREEITEM a, b, c, a1, a2, a2a;
    std::vector<Notification> notes;
    std::vector<std::string> editedTexts;
    // Maps a notification code to the LRESULT the parent returns for it.
    std::map<UINT, LRESULT> replies;
};

TEST_F(TreeViewTest, InsertAndNavigate)
{
    Build();
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 6);
    struct Case {
        HTREEITEM from;
        UINT relation;
        HTREEITEM expected;
    };
    // No item is selected yet, so TVGN_CARET gives null; with A collapsed the last visible row is
    // C.
    const Case cases[] = {
        {nullptr, TVGN_ROOT, a},     {a, TVGN_NEXT, b},           {b, TVGN_NEXT, c},
        {c, TVGN_NEXT, nullptr},     {c, TVGN_PREVIOUS, b},       {a, TVGN_PREVIOUS, nullptr},
        {a, TVGN_CHILD, a1},         {a1, TVGN_NEXT, a2},         {a2a, TVGN_PARENT, a2},
        {a, TVGN_PARENT, nullptr},   {a, TVGN_NEXTVISIBLE, b},    {nullptr, TVGN_LASTVISIBLE, c},
        {nullptr, TVGN_CARET, nullptr},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Next(k.from, k.relation), k.expected) << Text(k.from) << " " << k.relation;

    // TVI_FIRST puts A0 ahead of A1, so A0 becomes A's first child.
    HTREEITEM first = Insert(a, "A0", TVI_FIRST, 10);
    EXPECT_EQ(Next(a, TVGN_CHILD), first);
    TVITEM item;
    item.mask = TVIF_PARAM | TVIF_CHILDREN;
    item.hItem = a2;
    ASSERT_TRUE(SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 12);
    // cChildren is 1 because A2 has A2a.
    EXPECT_EQ(item.cChildren, 1);

    // Expanding shows the children among the visible rows, in order.
    ASSERT_TRUE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)));
    EXPECT_EQ(Next(a, TVGN_NEXTVISIBLE), first);
    // A2 itself is still collapsed, so the row after it is B, not A2a.
    EXPECT_EQ(Next(a2, TVGN_NEXTVISIBLE), b);
    EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED), TVIS_EXPANDED);

    // Deleting an item takes its children with it, each announced.
    notes.clear();
    ASSERT_TRUE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a2)));
    // Deleting A2 announces two deletions, and the first is A2a (lParam 121): a child is announced
    // before its parent.
    EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_DELETEITEM, TVN_DELETEITEM}));
    EXPECT_EQ(notes[0].As<NMTREEVIEW>().itemOld.lParam, 121);
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 5);
    // The handle of the removed child is now stale, so deleting it fails.
    EXPECT_FALSE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a2a)));
    EXPECT_EQ(Text(a2a), "");  // a stale handle reads nothing
    // TVI_ROOT clears the whole tree.
    ASSERT_TRUE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 0);
}

TEST_F(TreeViewTest, SelectionAndExpansionNotifyAndCanBeRefused)
{
    Build();
    ASSERT_TRUE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a2a)));
    EXPECT_EQ(Next(nullptr, TVGN_CARET), a2a);
    // Selecting a hidden item opens its parents.
    EXPECT_TRUE(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a2), TVIS_EXPANDED));
    const NMTREEVIEW& changed = Last(TVN_SELCHANGED)->As<NMTREEVIEW>();
    EXPECT_EQ(changed.itemNew.hItem, a2a);
    EXPECT_EQ(changed.itemNew.lParam, 121);
    // itemOld is null because nothing was selected before.
    EXPECT_EQ(changed.itemOld.hItem, nullptr);
    EXPECT_EQ(changed.hdr.idFrom, 77u);
    EXPECT_EQ(changed.hdr.hwndFrom, tree);

    struct Case {
        UINT refuse;       // notification answered TRUE
        UINT message;
        WPARAM wParam;
        HTREEITEM item;
        LRESULT result;
        std::vector<UINT> codes;
    };
    // Trace: selecting B works; a refused SELCHANGING leaves B selected and returns FALSE;
    // collapsing A works, collapsing it again returns FALSE and sends nothing; a refused toggle
    // sends only ITEMEXPANDING; an allowed toggle expands A again.
    const Case cases[] = {
        {0, TVM_SELECTITEM, TVGN_CARET, b, TRUE, {TVN_SELCHANGING, TVN_SELCHANGED}},
        {TVN_SELCHANGING, TVM_SELECTITEM, TVGN_CARET, c, FALSE, {TVN_SELCHANGING}},
        {0, TVM_EXPAND, TVE_COLLAPSE, a, TRUE, {TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}},
        {0, TVM_EXPAND, TVE_COLLAPSE, a, FALSE, {}},  // already collapsed
        {TVN_ITEMEXPANDING, TVM_EXPAND, TVE_TOGGLE, a, FALSE, {TVN_ITEMEXPANDING}},
        {0, TVM_EXPAND, TVE_TOGGLE, a, TRUE, {TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}},
    };
    for (const Case& k : cases) {
        notes.clear();
        replies.clear();
        if (k.refuse)
            replies[k.refuse] = TRUE;
        EXPECT_EQ(SendMessage(tree, k.message, k.wParam, reinterpret_cast<LPARAM>(k.item)), k.result) << Text(k.item);
        EXPECT_EQ(Codes(), k.codes) << Text(k.item);
    }
    EXPECT_EQ(Next(nullptr, TVGN_CARET), b);

    // Collapsing the parent of the selection moves the selection to it.
    replies.clear();
    // A was expanded by the last case, so A1 is visible and can be selected before A is collapsed.
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a1));
    SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(a));
    EXPECT_EQ(Next(nullptr, TVGN_CARET), a);
}

TEST_F(TreeViewTest, MouseAndKeyboard)
{
    Build();
    SetFocus(tree);
    // Rows are 20 px: A at 0, B at 20, C at 40. The button of A is in the first indent.
    backend.Click(tree, {9, 10});
    backend.RunUntilIdle();
    EXPECT_TRUE(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED));
    EXPECT_EQ(Next(nullptr, TVGN_CARET), nullptr);  // the button does not select
    RECT label = ItemRect(a1, true);
    backend.Click(tree, {label.left + 3, label.top + 5});
    backend.RunUntilIdle();
    EXPECT_EQ(Next(nullptr, TVGN_CARET), a1);
    EXPECT_EQ(Last(TVN_SELCHANGED)->As<NMTREEVIEW>().action, TVC_BYMOUSE);

    struct Case {
        UINT key;
        HTREEITEM selected;
    };
    // Trace from A1: Down goes to A2; Right expands A2; Right again goes to its child A2a; Left
    // goes back to A2; Left collapses A2; Left moves to the parent A; End goes to the last visible
    // row, C; Home goes to A.
    const Case keys[] = {{VK_DOWN, a2}, {VK_RIGHT, a2}, {VK_RIGHT, a2a}, {VK_LEFT, a2},
                         {VK_LEFT, a2}, {VK_LEFT, a},   {VK_END, c},     {VK_HOME, a}};
    for (const Case& k : keys) {
        backend.PressKey(k.key);
        backend.RunUntilIdle();
        EXPECT_EQ(Next(nullptr, TVGN_CARET), k.selected) << k.key << " -> " << Text(Next(nullptr, TVGN_CARET));
    }
    EXPECT_EQ(Last(TVN_SELCHANGED)->As<NMTREEVIEW>().action, TVC_BYKEYBOARD);
    // Each key also sends TVN_KEYDOWN, and the last one carries VK_HOME.
    EXPECT_EQ(Last(TVN_KEYDOWN)->As<NMTVKEYDOWN>().wVKey, VK_HOME);

    notes.clear();
    backend.Click(tree, {20, 50}, window::input::Button::Right);
    backend.RunUntilIdle();
    EXPECT_NE(Last(NM_RCLICK), nullptr);
}

TEST_F(TreeViewTest, HitTestsAndDragAndDrop)
{
    Build();
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a));
    // Rows: A 0, A1 20, A2 40, B 60, C 80. Indent 19; A1's label starts at 2 * 19.
    const RECT row = ItemRect(a1, false);
    const RECT label = ItemRect(a1, true);
    EXPECT_EQ(row.top, 20);
    EXPECT_EQ(row.bottom, 40);
    EXPECT_EQ(row.left, 0);
    // A1 is one level deep under lines at the root, so its label starts after two 19 px indents.
    EXPECT_EQ(label.left, 2 * 19);
    EXPECT_GT(label.right, label.left + 10);
    EXPECT_LT(label.right, row.right);
    struct Case {
        POINT point;
        HTREEITEM item;
        UINT flags;
    };
    // C ends at y = 100, so y = 150 is nowhere; y = −5 is above the control, and x = 400 is past
    // its 300 px width.
    const Case cases[] = {
        {{label.left + 2, 25}, a1, TVHT_ONITEMLABEL},
        {{label.right + 5, 25}, a1, TVHT_ONITEMRIGHT},
        {{5, 25}, a1, TVHT_ONITEMINDENT},
        {{9, 10}, a, TVHT_ONITEMBUTTON},
        {{9, 70}, b, TVHT_ONITEMINDENT},  // B has no children: no button
        {{30, 150}, nullptr, TVHT_NOWHERE},
        {{30, -5}, nullptr, TVHT_ABOVE},
        {{400, 30}, nullptr, TVHT_TORIGHT},
    };
    for (const Case& k : cases) {
        TVHITTESTINFO hit;
        hit.pt = k.point;
        EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), k.item)
            << k.point.x << "," << k.point.y;
        EXPECT_EQ(hit.flags, k.flags) << k.point.x << "," << k.point.y;
    }

    // Pressing on an item and moving more than 4 px starts a drag of that item.
    notes.clear();
    // A move of 2 px in each direction stays under the threshold; moving to y = 62 crosses it.
    // ptDrag keeps the press point, y = 30, not where the pointer is now.
    backend.MouseDown(tree, {label.left + 4, 30});
    backend.MouseMove(tree, {label.left + 6, 32});
    backend.RunUntilIdle();
    EXPECT_EQ(Last(TVN_BEGINDRAG), nullptr);
    backend.MouseMove(tree, {label.left + 4, 62});
    backend.RunUntilIdle();
    const Notification* drag = Last(TVN_BEGINDRAG);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->As<NMTREEVIEW>().itemNew.hItem, a1);
    EXPECT_EQ(drag->As<NMTREEVIEW>().ptDrag.y, 30);
    backend.MouseUp(tree, {label.left + 4, 62});
    backend.RunUntilIdle();

    // The parent follows the pointer with hit tests and marks the drop target: which half of
    // the row the point is in tells "before" from "into".
    TVHITTESTINFO over;
    // (40, 66) is in B's row (60 to 80), above its middle at 70, so by this rule it means "before
    // B".
    over.pt = {40, 66};
    HTREEITEM target = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&over)));
    ASSERT_EQ(target, b);
    const RECT targetRow = ItemRect(target, false);
    EXPECT_LT(over.pt.y, (targetRow.top + targetRow.bottom) / 2);
    // The drop highlight is separate from the caret and is read back through TVGN_DROPHILITE.
    ASSERT_TRUE(SendMessage(tree, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(target)));
    EXPECT_EQ(Next(nullptr, TVGN_DROPHILITE), b);
    EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_DROPHILITED), TVIS_DROPHILITED);
    // The drop highlight paints the label in the highlight colour.
    UpdateWindow(tree);
    const RECT bLabel = ItemRect(b, true);
    EXPECT_EQ(controltest::PixelOf(tree, bLabel.left + 1, bLabel.top + 1), GetSysColor(COLOR_HIGHLIGHT));
    HIMAGELIST image =
        reinterpret_cast<HIMAGELIST>(SendMessage(tree, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(a1)));
    ASSERT_NE(image, nullptr);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(image, &cx, &cy);
    // The drag image is as wide as A1's label and as tall as a row; the caller destroys the image
    // list.
    EXPECT_EQ(cx, label.right - label.left);
    EXPECT_EQ(cy, 20);
    ImageList_Destroy(image);
    // lParam 0 clears the drop highlight.
    SendMessage(tree, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
    EXPECT_EQ(Next(nullptr, TVGN_DROPHILITE), nullptr);
    EXPECT_FALSE(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_DROPHILITED));
}

TEST_F(TreeViewTest, LabelEditingAcceptedRefusedAndCancelled)
{
    Build();
    // The style is added after creation; the control reads it at run time, as the last part of
    // this test also shows.
    SetWindowLongPtr(tree, GWL_STYLE, GetWindowLongPtr(tree, GWL_STYLE) | TVS_EDITLABELS);
    struct Case {
        const char* name;
        LRESULT beginReply;  // non-zero refuses to start
        LRESULT endReply;    // FALSE keeps the old text
        UINT endKey;         // VK_RETURN or VK_ESCAPE
        const char* seenByParent;
        const char* finalText;
    };
    // Trace: accepted, the parent sees "Bxy" and TRUE keeps it; refused, FALSE brings back "B";
    // cancelled, Escape gives a null pszText and the text stays; not begun, TRUE to
    // TVN_BEGINLABELEDIT creates no editor.
    const Case cases[] = {
        {"accepted", 0, TRUE, VK_RETURN, "Bxy", "Bxy"},
        {"refused", 0, FALSE, VK_RETURN, "Bxy", "B"},
        {"cancelled", 0, TRUE, VK_ESCAPE, "<null>", "B"},
        {"not begun", TRUE, TRUE, VK_RETURN, nullptr, "B"},
    };
    for (const Case& k : cases) {
        TVITEM reset;
        reset.mask = TVIF_TEXT;
        reset.hItem = b;
        reset.pszText = const_cast<char*>("B");
        // The text is set back to "B" before each case, since the accepted case changes it.
        SendMessage(tree, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&reset));
        replies = {{TVN_BEGINLABELEDIT, k.beginReply}, {TVN_ENDLABELEDIT, k.endReply}};
        editedTexts.clear();
        HWND editor = reinterpret_cast<HWND>(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(b)));
        EXPECT_EQ(Last(TVN_BEGINLABELEDIT)->As<NMTVDISPINFO>().item.hItem, b) << k.name;
        if (!k.seenByParent) {
            EXPECT_EQ(editor, nullptr) << k.name;
            EXPECT_EQ(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0), 0) << k.name;
            continue;
        }
        ASSERT_NE(editor, nullptr) << k.name;
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0)), editor);
        EXPECT_EQ(GetFocus(), editor);
        // Clearing the editor first makes the typed "Bxy" its whole text.
        SetWindowText(editor, "");
        backend.TypeText("Bxy");
        backend.PressKey(k.endKey);
        backend.RunUntilIdle();
        EXPECT_FALSE(IsWindow(editor)) << k.name;
        ASSERT_EQ(editedTexts.size(), 1u) << k.name;
        EXPECT_EQ(editedTexts[0], k.seenByParent) << k.name;
        EXPECT_EQ(Text(b), k.finalText) << k.name;
    }

    // The style can be switched off at run time: a click on the selected label no longer edits.
    replies.clear();
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(c));
    // With the style off, a click on the selected label gives no editor, even after the clock
    // moves past any delay.
    SetWindowLongPtr(tree, GWL_STYLE, GetWindowLongPtr(tree, GWL_STYLE) & ~LONG_PTR(TVS_EDITLABELS));
    const RECT cLabel = ItemRect(c, true);
    backend.Click(tree, {cLabel.left + 3, cLabel.top + 4});
    backend.AdvanceClock(1000);
    EXPECT_EQ(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0), 0);
    SetWindowLongPtr(tree, GWL_STYLE, GetWindowLongPtr(tree, GWL_STYLE) | TVS_EDITLABELS);
    // A double-click does not edit; a single click edits once the double-click time has passed.
    backend.Click(tree, {cLabel.left + 3, cLabel.top + 4});
    backend.Click(tree, {cLabel.left + 3, cLabel.top + 4});
    backend.AdvanceClock(1000);
    EXPECT_EQ(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0), 0);
    // A single click on the selected label starts an edit only after the double-click time has
    // passed, so the editor is missing until the clock moves.
    backend.Click(tree, {cLabel.left + 3, cLabel.top + 4});
    backend.RunUntilIdle();
    EXPECT_EQ(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0), 0);
    backend.AdvanceClock(1000);
    EXPECT_NE(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0), 0);
    // TRUE cancels the edit; the call returns FALSE and the editor is gone.
    EXPECT_FALSE(SendMessage(tree, TVM_ENDEDITLABELNOW, TRUE, 0));
    EXPECT_EQ(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0), 0);
}

TEST_F(TreeViewTest, ScreenshotWithImagesLinesAndSelection)
{
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2);
    // Two 16×16 images side by side: the magenta border is the transparent colour and the inside
    // (x 2 to 13, y 3 to 13 in each image) is yellow for image 0 and blue for image 1.
    HBITMAP strip = MakeBitmap(32, 16, [](int x, int y) {
        const int lx = x % 16;
        if (lx < 2 || lx > 13 || y < 3 || y > 13)
            return RGB(255, 0, 255);
        return x < 16 ? RGB(230, 190, 60) : RGB(60, 120, 220);  // a folder and a page
    });
    ImageList_AddMasked(images, strip, RGB(255, 0, 255));
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    HTREEITEM root = Insert(TVI_ROOT, "Notes", TVI_LAST, 0, 0);
    HTREEITEM plans = Insert(root, "Plans", TVI_LAST, 0, 0);
    Insert(plans, "2027", TVI_LAST, 0, 1);
    HTREEITEM ideas = Insert(plans, "Ideas", TVI_LAST, 0, 1);
    Insert(root, "Archive", TVI_LAST, 0, 0);
    HTREEITEM archive2 = Insert(root, "Trash", TVI_LAST, 0, 0);
    Insert(archive2, "old", TVI_LAST, 0, 1);
    Insert(TVI_ROOT, "Second root", TVI_LAST, 0, 0);
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(plans));
    SetFocus(tree);
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(ideas));
    UpdateWindow(tree);
    backend.RunUntilIdle();
    // The PNG is kept for a person to look at; the pixel checks below stand on their own.
    ASSERT_TRUE(headless::SaveWindowPng(tree, controltest::OutPath("tree-view.png")));
    const RECT label = ItemRect(ideas, true);
    EXPECT_EQ(controltest::PixelOf(tree, label.left + 2, label.top + 3), GetSysColor(COLOR_HIGHLIGHT));
    // The folder image of the first row sits left of its label.
    const RECT rootLabel = ItemRect(root, true);
    // The point is 5 px into the 19 px slot before the label and 9 px below the row top, which
    // falls inside the yellow body of image 0.
    EXPECT_EQ(controltest::PixelOf(tree, rootLabel.left - 19 + 5, rootLabel.top + 1 + 8), RGB(230, 190, 60));
    // Painting into a supplied DC gives the same picture.
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP target = MakeBitmap(300, 200, [](int, int) { return RGB(0, 0, 0); });
    HGDIOBJ old = SelectObject(memory, target);
    // WM_PAINT with a DC in wParam paints into that DC; the bitmap starts black, so a
    // window-coloured bottom-right pixel shows the whole 300×200 area was painted.
    SendMessage(tree, WM_PAINT, reinterpret_cast<WPARAM>(memory), 0);
    EXPECT_EQ(GetPixel(memory, label.left + 2, label.top + 3), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(memory, 299, 199), GetSysColor(COLOR_WINDOW));
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(target);
    // The image list is detached from the tree before it is destroyed.
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    ImageList_Destroy(images);
    DeleteObject(strip);
}
