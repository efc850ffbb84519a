#pragma once
// A long text laid out for the row that stores it, so that saving it again after a small change
// rewrites only the pages around the change.
//
// SQLite overwrites a row in place when the new record has the old one's size, and then writes
// only the pages whose bytes changed; a text that grows or shrinks by one byte moves everything
// behind the change, and every page from there to the row's end is written again (about 24,000
// pages for a map of 100,000 nodes). So a long text is stored with gaps: runs of spaces right
// before some of its line breaks, about one every few pages. Saving a changed text takes its
// length difference out of the gaps nearest the change, and every byte before and after them
// stays where it was. Spaces before a line break stand between the elements of a map's XML and
// trail a line of its plain text: neither reader takes them for content.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

class GappedText {
public:
    // Texts shorter than this are stored as they are: rewriting one whole costs little.
    static constexpr size_t kLeastBytes = size_t{1} << 20;
    // About this many bytes of text stand between two gaps of a text laid out afresh.
    static constexpr size_t kBlockBytes = 16 * 1024;
    // The spaces in each gap of a text laid out afresh.
    static constexpr size_t kGapBytes = 256;

    // Makes `stored`, what the row holds now, into what it should store for `text`: `text` with
    // runs of spaces put right before some of its line breaks ("\n" or "\r\n") or at its end.
    // Where the gaps around the change can take its length difference, `stored` keeps its length
    // and its bytes outside the change, and is rewritten in place; otherwise (no gaps in it, a
    // change larger than the gaps, gaps grown past an eighth of the text) it becomes `text` laid
    // out afresh. A text shorter than kLeastBytes is stored as it is.
    static void Lay(std::string& stored, std::string_view text);
    // The same for the text that `pieces` hold one after the other, read where they lie: a text
    // printed in pieces is laid out without being put together first.
    static void Lay(std::string& stored, std::span<const std::string_view> pieces);
    // Whether Lay looks at what the row holds, `storedBytes` long, for a text of `textBytes`:
    // when not, it lays the text out afresh (or stores a short one as it is) whatever the row
    // held, and the stored text need not be read.
    static bool ReadsStored(size_t storedBytes, size_t textBytes);
};
