#pragma once
// A text held as a list of pieces that other texts may hold too: an undo step of a large map is
// a light text of many megabytes, and the next step's text differs from it in a piece or two. A
// piece once made never changes, so steps share every piece whose bytes are the same, and the
// history holds about one text's bytes instead of one for each step. The text is the pieces one
// after the other; where it is cut into pieces says nothing about it (two texts of the same
// bytes are equal however they are cut).
#include "platform/base/CString.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class HugePageBlock;

class ChunkedText {
public:
    // Bytes that never change, and what keeps them: a string of their own, a text others keep
    // too, or a block of memory that holds several pieces.
    class Piece {
    public:
        Piece() = default;
        Piece(std::shared_ptr<const void> owner, std::string_view bytes) : m_owner(std::move(owner)), m_bytes(bytes) {}
        std::string_view view() const { return m_bytes; }
        const char* data() const { return m_bytes.data(); }
        size_t size() const { return m_bytes.size(); }
        explicit operator bool() const { return m_owner != nullptr; }

    private:
        std::shared_ptr<const void> m_owner;
        std::string_view m_bytes;
    };

    ChunkedText() = default;
    // A text of one piece, its bytes taken over.
    explicit ChunkedText(std::string text);
    explicit ChunkedText(const CString& text) : ChunkedText(text.str()) {}
    // A text of one piece that others keep too: its bytes are read where they lie.
    explicit ChunkedText(std::shared_ptr<const CString> text);

    // Pieces found among those of an earlier text by their bytes. A text whose earlier one was
    // not in pieces (the first after a map was opened) makes nearly all its pieces anew: the
    // large ones then go into blocks of huge pages, which take their memory a fault for every
    // 2 MB; one piece at a time, each on its own, they would take it a fault for every 4 KB.
    class Sharer {
    public:
        Sharer() = default;
        explicit Sharer(const ChunkedText& before);
        ~Sharer();
        Sharer(const Sharer&) = delete;
        Sharer& operator=(const Sharer&) = delete;
        // A piece of `bytes`: the earlier text's when it holds one of the same bytes, else a new
        // one. May be called on several threads at once.
        Piece Share(std::string_view bytes) const;

    private:
        Piece InBlock(std::string_view bytes) const;

        std::unordered_multimap<size_t, Piece> m_byLength;
        bool m_fresh = true;
        mutable std::mutex m_blockLock;
        mutable std::shared_ptr<HugePageBlock> m_block;
        mutable size_t m_blockUsed = 0;
    };

    // Adds pieces at the end, each shared with the sharer's text where it can be.
    void Add(std::string_view bytes, const Sharer& sharer);
    void Add(Piece piece);

    const std::vector<Piece>& Pieces() const { return m_pieces; }
    size_t size() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }
    // The text in one block, for a reader that needs it so (an undo reads the map back).
    CString Joined() const;
    // Where the last `what` wholly inside a piece begins in the text, or npos.
    size_t ReverseFind(std::string_view what) const;

    friend bool operator==(const ChunkedText& a, const ChunkedText& b);
    friend bool operator==(const ChunkedText& a, std::string_view b);
    friend bool operator==(const ChunkedText& a, const std::string& b) { return a == std::string_view(b); }
    friend bool operator==(const ChunkedText& a, const CString& b) { return a == b.view(); }

private:
    std::vector<Piece> m_pieces;
    size_t m_size = 0;
};
