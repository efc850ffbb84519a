#pragma once
// The base of every node of a map: font, code, shape, the three parts, flags, colours,
// offsets, layout words, memo and size.
#include "mapdoc/CElement.h"
#include "mapdoc/CTextElement.h"
#include "mapdoc/CTitleElement.h"
#include "mapdoc/CMemoNode.h"
#include "mapdoc/NodeRegistry.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string_view>

enum NodeKind { kTreeNode = 0, kFloatNode = 1, kImageNode = 2 };

class CBasicNode {
public:
    CBasicNode();
    // A node made for a code read from a text: it holds that code (no new one is made for it).
    explicit CBasicNode(std::string_view code);
    // A node leaves the registry that lists it.
    virtual ~CBasicNode();
    CBasicNode(const CBasicNode&) = delete;
    CBasicNode& operator=(const CBasicNode&) = delete;

    // Every default of a new node, a new Code and the default face.
    void InitDefaults();


    // 2 when the symbol is shown, plus the attachment kind when the attachment is shown.
    static int GetUnit(const CBasicNode* node);
    static CString GetCode(const CBasicNode* node);
    // The symbol index when the symbol is shown, else 0 (0 for no node).
    static int GetIconIndex(const CBasicNode* node);

    // A new node code: "N" and the low 32 bits of the time in seconds plus a
    // process-wide counter, as a signed decimal number.
    static CString MakeCode();
    // Moves the process-wide counter on by `count`, so that the next codes skip that many.
    static void SkipCodes(std::int64_t count);

    CString Font;
    int IconWidth = 16;
    int IconHeight = 16;
    CString Code;
    int Type = 1;
    CElement Symbol;
    CTitleElement Title;
    CTextElement Attachment;
    int Open = 1;
    int Conn = 0;
    int Direct = 1;
    int Round = 0;
    int BlinkShown = 1;
    int Blink = 0;
    COLORREF Color = 0x800080;
    COLORREF Border = 0xC0C0C0;
    COLORREF Edge = 0xC0C0C0;
    int Hgap = 0;
    int Vshift = 0;
    int Layout[6] = {};
    int Kind = kTreeNode;
    std::unique_ptr<CMemoNode> Memo;
    int Size = 100;
    int Password = 0;
    // Where the registry that lists the node keeps it (see NodeRegistry).
    NodeRegistryEntry RegistryEntry;

private:
    // Every default of InitDefaults but the code.
    void SetDefaults();
};
