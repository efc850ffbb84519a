/*
 * Builds one fixed two-sided map in a CMapDocument for tests that draw it. The constructor gives
 * both roots the same centre title, then fills the right side with a plan branch of two steps, a
 * folded node with a hidden child and an underlined node. It fills the left side with a branch of
 * two children and a blinking node, then adds a free node and a picture node. It joins nodes with
 * three relation lines through Link and fills one node arm. The pointer fields keep the nodes it
 * creates so tests can reach each drawn element, and TestOut gives where output files go.
 */
#pragma once
// A small two-sided map with every element kind the canvas draws, for screenshots and the
// paint checks: frames and underlines, the tapered band, fold markers, memos, a symbol and an
// attachment, a boundary frame, relation lines of the three kinds with texts, a connection
// word, a free node, a picture node, a blinking node, the clock and the input marker.
#include "imaging/CxImage.h"
#include "mapdoc/CMapDocument.h"
#include "mapdoc/MapText.h"
#include "platform/base/CodePage.h"

#include <cstdlib>
#include <string>

struct SampleMap {
    CMapDocument doc;
    // Each pointer is filled in by the constructor and points into doc, so it is only meaningful
    // while this SampleMap lives.
    CTreeNode* Plan = nullptr;
    CTreeNode* Step1 = nullptr;
    CTreeNode* Step2 = nullptr;
    CTreeNode* Folded = nullptr;
    CTreeNode* Under = nullptr;
    CTreeNode* Left = nullptr;
    CTreeNode* L1 = nullptr;
    CTreeNode* Blinker = nullptr;
    CFloatNode* Free = nullptr;
    CImageNode* Picture = nullptr;

    // Fills a w by h 24-bit image, with columns left of w / 2 in one colour and the rest in
    // another, encodes it with format code 4, and returns the encoded bytes; for 400 by 100 the
    // split falls at column 200; an encoding failure returns an empty string.
    static std::string PicturePng(int w, int h)
    {
        CxImage image(static_cast<DWORD>(w), static_cast<DWORD>(h), 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.SetPixelColor(x, y, x < w / 2 ? RGB(0x20, 0x80, 0xE0) : RGB(0xF0, 0xA0, 0x20));
        BYTE* buffer = nullptr;
        LONG size = 0;
        if (!image.EncodeToBuffer(buffer, size, 4))
            return std::string();
        std::string bytes(reinterpret_cast<char*>(buffer), static_cast<size_t>(size));
        // The bytes are copied into the string before the encoder's buffer is freed, since the
        // string must not point into released memory.
        CxImage::FreeMemory(buffer);
        return bytes;
    }

    // Appends a child with its UTF-8 text converted by Gbk, then assigns Color again so the node
    // ends up with the given colour whatever the append set.
    CTreeNode* Add(CTreeNode* parent, const char* utf8, COLORREF color = 0x800080)
    {
        CTreeNode* n = doc.AppendChild(parent, Gbk(utf8), color, true, false);
        n->Color = color;
        return n;
    }

    SampleMap()
    {
        // Converted once and used for both roots, so both heads show the same title with a style
        // built for black text.
        const CString centre = Gbk("中心主题 Centre");
        for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot}) {
            root->Title.Text = centre;
            root->Title.Style = BuildLineStyleCodes(centre, 0x000000);
            root->Type = 0;
            root->Border = 0x808080;
        }
        doc.RightRoot->Memo = std::make_unique<CMemoNode>(Gbk("整张图的备注"));

        Plan = Add(doc.RightRoot, "计划 Plan");
        Plan->Type = 0;
        Plan->Round = 1;
        Step1 = Add(Plan, "第一步 step one");
        Step1->Type = 0;
        Step1->Symbol.Shown = 1;
        Step1->Symbol.Id = 3;
        Step1->Attachment.Shown = 1;
        Step1->Attachment.Id = 4;
        Step2 = Add(Plan, "第二步\nsecond line");
        Step2->Type = 0;
        Step2->Memo = std::make_unique<CMemoNode>(Gbk("备注 memo"));
        Folded = Add(doc.RightRoot, "Folded 收起");
        Folded->Type = 0;
        Add(Folded, "hidden");
        // Folding comes after the child is added, so the folded node has a hidden child behind its
        // fold marker.
        Folded->Open = 0;
        Under = Add(doc.RightRoot, "Underline 下划线");
        Under->Type = 1;

        Left = Add(doc.LeftRoot, "左边 Left");
        Left->Type = 0;
        L1 = Add(Left, "Child L1");
        L1->Type = 1;
        // This second left child has no field; tests reach it only through Left.
        Add(Left, "子节点 L2")->Type = 1;
        Blinker = Add(doc.LeftRoot, "Blinking 闪烁");
        Blinker->Type = 0;
        Blinker->Blink = 1;

        Free = doc.AddFloatNode(-330, 190, Gbk("自由 Free"), 0x004000);
        Free->Border = 0x00A000;
        // The picture node gets the encoded 400 by 100 image; if encoding failed it receives empty
        // data.
        Picture = doc.AddImageNodeFromData(260, -190, PicturePng(400, 100), "PNG");
        Picture->Border = 0x808080;

        // The three lines use types 0, 1 and 2. The type 1 line widens its gaps to 60 and 80 past
        // Link's defaults, and the type 2 line from the free node has no text and its line type
        // set back to 0 from Link's 1.
        Link(0, Step1, L1, Gbk("关联 link"), 0x0000C0);
        CLinkLine& straight = Link(1, Folded, Blinker, "straight", 0x008000);
        straight.SGap = 60, straight.SSht = 80, straight.EGap = -60, straight.ESht = 60;
        Link(2, Free, Blinker, "", 0xC08000).LineType = 0;

        // Arm slot 0 is taken directly and marked in use, pointing at the underlined node with its
        // own text style.
        CNodeArm& arm = doc.NodeArms[0];
        arm.InUse = 1;
        arm.Target = Under;
        arm.Text = "because";
        arm.Style = BuildLineStyleCodes(arm.Text, 0x804000);
    }

    CLinkLine& Link(int type, CBasicNode* from, CBasicNode* to, const CString& text, COLORREF color)
    {
        // The slot index comes from TakeLineSlot and is cast to size_t to index RelationLines; the
        // returned reference lets callers adjust the line further.
        CLinkLine& line = doc.RelationLines[static_cast<size_t>(doc.TakeLineSlot())];
        line.InUse = 1;
        line.Type = type;
        line.Start = from;
        line.End = to;
        line.Text = text;
        line.Style = BuildLineStyleCodes(text, color);
        line.Color = color;
        line.LineColor = color;
        // Type 0 keeps line type 0 and every other type gets 1, so for example type 2 yields 1
        // unless the caller resets it.
        line.LineType = type == 0 ? 0 : 1;
        line.Font = Gbk("新宋体");
        line.SGap = 40, line.SSht = 60, line.EGap = -40, line.ESht = 60;
        return line;
    }
};

// Joins name to the directory in the test output environment variable, or to the current directory
// when it is unset.
inline std::string TestOut(const std::string& name)
{
    const char* dir = std::getenv("BRELLIX_TEST_OUT");
    return std::string(dir ? dir : ".") + "/" + name;
}
