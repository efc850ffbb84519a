#include "mapdoc/ChunkedText.h"

#include "mapdoc/HugePageBlock.h"
#include "platform/base/AlignedMapping.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace {

// A piece of at least this many bytes takes its pages in one call, or from a block of huge pages.
constexpr size_t kManyPages = 256 * 1024;

// The blocks of huge pages that a text's new pieces share (see ChunkedText::Sharer).
constexpr size_t kBlockBytes = 16u << 20;

// A new piece holding `bytes`. A large one has the system hand it its pages in one call before
// they are written, rather than a fault for each: on a virtual machine a fault costs tens of
// microseconds, and the first text after a map was opened makes all its pieces anew.
ChunkedText::Piece NewPiece(std::string_view bytes)
{
    std::string copy;
    copy.reserve(bytes.size());
    if (bytes.size() >= kManyPages) {
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<std::uintptr_t>(copy.data());
        const std::uintptr_t from = (start + page - 1) & ~(page - 1);
        const std::uintptr_t to = (start + copy.capacity()) & ~(page - 1);
        if (to > from)
            PopulatePages(reinterpret_cast<void*>(from), to - from);
    }
    copy.assign(bytes);
    auto piece = std::make_shared<const std::string>(std::move(copy));
    const std::string_view view = *piece;
    return ChunkedText::Piece(std::move(piece), view);
}

} // namespace

ChunkedText::ChunkedText(std::string text)
{
    if (text.empty())
        return;
    auto piece = std::make_shared<const std::string>(std::move(text));
    const std::string_view view = *piece;
    Add(Piece(std::move(piece), view));
}

ChunkedText::ChunkedText(std::shared_ptr<const CString> text)
{
    if (!text || text->IsEmpty())
        return;
    const std::string_view bytes = text->view();
    Add(Piece(std::move(text), bytes));
}

ChunkedText::Sharer::Sharer(const ChunkedText& before) : m_fresh(before.m_pieces.size() <= 1)
{
    for (const Piece& piece : before.m_pieces)
        m_byLength.emplace(piece.size(), piece);
}

ChunkedText::Sharer::~Sharer() = default;

ChunkedText::Piece ChunkedText::Sharer::Share(std::string_view bytes) const
{
    const auto [from, to] = m_byLength.equal_range(bytes.size());
    for (auto candidate = from; candidate != to; ++candidate)
        if (std::memcmp(candidate->second.data(), bytes.data(), bytes.size()) == 0)
            return candidate->second;
    if (m_fresh && bytes.size() >= kManyPages)
        return InBlock(bytes);
    return NewPiece(bytes);
}

ChunkedText::Piece ChunkedText::Sharer::InBlock(std::string_view bytes) const
{
    // The room is taken under the lock and filled outside it, each thread its own.
    std::shared_ptr<HugePageBlock> block;
    char* at = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_blockLock);
        if (!m_block || m_blockUsed + bytes.size() > m_block->Size()) {
            m_block = std::make_shared<HugePageBlock>(std::max(kBlockBytes, bytes.size()));
            m_blockUsed = 0;
        }
        block = m_block;
        at = block->Data() + m_blockUsed;
        m_blockUsed += bytes.size();
    }
    std::memcpy(at, bytes.data(), bytes.size());
    return Piece(std::move(block), std::string_view(at, bytes.size()));
}

void ChunkedText::Add(std::string_view bytes, const Sharer& sharer)
{
    if (!bytes.empty())
        Add(sharer.Share(bytes));
}

void ChunkedText::Add(Piece piece)
{
    if (!piece || piece.size() == 0)
        return;
    m_size += piece.size();
    m_pieces.push_back(std::move(piece));
}

CString ChunkedText::Joined() const
{
    if (m_pieces.size() == 1)
        return CString(m_pieces.front().view());
    // Written once from start to end: a large text takes huge pages, a fault for every 2 MB.
    std::string text;
    text.reserve(m_size);
    AdviseHugePages(text);
    for (const Piece& piece : m_pieces)
        text.append(piece.view());
    return CString(std::move(text));
}

size_t ChunkedText::ReverseFind(std::string_view what) const
{
    size_t end = m_size;
    for (auto piece = m_pieces.rbegin(); piece != m_pieces.rend(); ++piece) {
        end -= piece->size();
        const size_t at = piece->view().rfind(what);
        if (at != std::string::npos)
            return end + at;
    }
    return std::string::npos;
}

bool operator==(const ChunkedText& a, std::string_view b)
{
    if (a.m_size != b.size())
        return false;
    size_t at = 0;
    for (const ChunkedText::Piece& piece : a.m_pieces) {
        if (b.compare(at, piece.size(), piece.view()) != 0)
            return false;
        at += piece.size();
    }
    return true;
}

bool operator==(const ChunkedText& a, const ChunkedText& b)
{
    if (a.m_size != b.m_size)
        return false;
    // Both lists walked at once, a run of bytes at a time as far as both pieces go.
    size_t i = 0, j = 0, inA = 0, inB = 0;
    while (i < a.m_pieces.size() && j < b.m_pieces.size()) {
        const std::string_view pa = a.m_pieces[i].view();
        const std::string_view pb = b.m_pieces[j].view();
        const size_t run = std::min(pa.size() - inA, pb.size() - inB);
        if (pa.data() != pb.data() || inA != inB)
            if (std::memcmp(pa.data() + inA, pb.data() + inB, run) != 0)
                return false;
        inA += run;
        inB += run;
        if (inA == pa.size()) {
            ++i;
            inA = 0;
        }
        if (inB == pb.size()) {
            ++j;
            inB = 0;
        }
    }
    return true;
}
