/*
 * Sets up new nodes and makes their codes. A node built from a code keeps that code, while
 * InitDefaults draws a new one from the clock and the process-wide counter. The static helpers
 * take a null node and answer 0 or the empty text for it.
 */
#include "mapdoc/CBasicNode.h"

#include "mapdoc/MapSettings.h"

#include <atomic>
#include <charconv>
#include <cstdint>
#include <ctime>

CBasicNode::CBasicNode() { InitDefaults(); }

CBasicNode::CBasicNode(std::string_view code)
{
    // SetDefaults rather than InitDefaults, so no code is made and the counter does not move for a
    // code that is replaced at once.
    SetDefaults();
    Code = CString(code);
}

// This runs for every derived node too, so each kind leaves its registry here.
CBasicNode::~CBasicNode() { NodeRegistry::Unlist(this); }

namespace {

std::atomic<std::int64_t> s_codeCounter{0};

} // namespace

CString CBasicNode::MakeCode()
{
    // fetch_add hands each caller its own counter value, even across threads. While the clock does
    // not go back, each call's sum is at least one above the one before.
    std::int64_t value = static_cast<std::int64_t>(std::time(nullptr)) + s_codeCounter.fetch_add(1);
    char text[16] = {'N'};
    // Only the low 32 bits are kept, read as signed. For example, a sum of 3000000000 gives
    // "N-1294967296". The longest result, 11 characters after the 'N', fits in the buffer.
    auto end = std::to_chars(text + 1, text + sizeof text, static_cast<std::int32_t>(static_cast<std::uint32_t>(value))).ptr;
    return CString(text, static_cast<int>(end - text));
}

// CMapDocument::IndexCode calls this with a doubling stride to leap past runs of codes already
// taken.
void CBasicNode::SkipCodes(std::int64_t count) { s_codeCounter.fetch_add(count); }

void CBasicNode::InitDefaults()
{
    SetDefaults();
    Code = MakeCode();
}

void CBasicNode::SetDefaults()
{
    Font = DefaultFontFace();
    IconWidth = 16;
    IconHeight = 16;
    Type = 1;
    Open = 1;
    Conn = 0;
    Direct = 1;
    Round = 0;
    BlinkShown = 1;
    Blink = 0;
    Color = 0x800080;
    Border = 0xC0C0C0;
    Edge = 0xC0C0C0;
    Hgap = 0;
    Vshift = 0;
    Kind = kTreeNode;
    Memo.reset();
    Size = 100;
    Password = 0;
}

int CBasicNode::GetUnit(const CBasicNode* node)
{
    if (!node)
        return 0;
    // For example, a shown symbol with a shown attachment of kind 8 gives 2 + 8 = 10.
    return (node->Symbol.Shown ? 2 : 0) + (node->Attachment.Shown ? node->Attachment.Id : 0);
}

CString CBasicNode::GetCode(const CBasicNode* node) { return node ? node->Code : CString(); }

int CBasicNode::GetIconIndex(const CBasicNode* node)
{
    if (!node || !node->Symbol.Shown)
        return 0;
    return node->Symbol.Id;
}
