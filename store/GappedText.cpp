#include "store/GappedText.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A text whose gaps have grown past this share of it (after branches were deleted, say) is laid
// out afresh: the row shrinks, once, instead of keeping the spaces for ever.
constexpr size_t kMostSlackShare = 8;

// Whether a gap may stand right before t[at]: before a line break ("\n", or the "\r" of "\r\n")
// or at the text's end.
bool GapFits(std::string_view t, size_t at)
{
    if (at >= t.size()) return at == t.size();
    if (t[at] == '\n') return at == 0 || t[at - 1] != '\r';
    return t[at] == '\r' && at + 1 < t.size() && t[at + 1] == '\n';
}

// The place where a gap may stand before the first line break that ends at or after `from`
// (one byte before `from` when that is the "\r" of a "\r\n"), or the text's end.
size_t GapPlaceFrom(std::string_view t, size_t from)
{
    if (from >= t.size()) return t.size();
    const void* found = std::memchr(t.data() + from, '\n', t.size() - from);
    if (!found) return t.size();
    const size_t at = static_cast<size_t>(static_cast<const char*>(found) - t.data());
    return at > 0 && t[at - 1] == '\r' ? at - 1 : at;
}

// How many of the first `n` bytes of a and b agree, counted from their start.
size_t CommonStart(const char* a, const char* b, size_t n)
{
    constexpr size_t kChunk = 1024;
    size_t i = 0;
    while (n - i >= kChunk && std::memcmp(a + i, b + i, kChunk) == 0) i += kChunk;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// How many of the last `n` bytes before aEnd and bEnd agree, counted from their end.
size_t CommonEnd(const char* aEnd, const char* bEnd, size_t n)
{
    constexpr size_t kChunk = 1024;
    size_t i = 0;
    while (n - i >= kChunk && std::memcmp(aEnd - i - kChunk, bEnd - i - kChunk, kChunk) == 0) i += kChunk;
    while (i < n && aEnd[-1 - static_cast<std::ptrdiff_t>(i)] == bEnd[-1 - static_cast<std::ptrdiff_t>(i)]) ++i;
    return i;
}

// A gap of the stored text: `length` spaces from `stored` on, standing before text[text].
struct Gap {
    size_t text;
    size_t stored;
    size_t length;
};

// How far the stored text and the new text agree from one end: the stored bytes and the text
// bytes on that side of these offsets are the same, but for the stored text's gaps there.
struct Agreement {
    size_t stored;
    size_t text;
    std::vector<Gap> gaps;  // nearest to the offsets last
};

Agreement AgreeFromStart(std::string_view s, std::string_view t)
{
    Agreement m{0, 0, {}};
    for (;;) {
        const size_t same = CommonStart(s.data() + m.stored, t.data() + m.text,
                                        std::min(s.size() - m.stored, t.size() - m.text));
        m.stored += same;
        m.text += same;
        // A run of spaces that the text lacks, right before a line break in both, is a gap.
        if (m.stored == s.size() || s[m.stored] != ' ' || !GapFits(t, m.text)) return m;
        size_t end = m.stored;
        while (end < s.size() && s[end] == ' ') ++end;
        if (!GapFits(s, end)) return m;
        m.gaps.push_back({m.text, m.stored, end - m.stored});
        m.stored = end;
    }
}

// The same from the end, going no further back than the agreement from the start.
Agreement AgreeFromEnd(std::string_view s, std::string_view t, const Agreement& start)
{
    Agreement m{s.size(), t.size(), {}};
    for (;;) {
        const size_t same = CommonEnd(s.data() + m.stored, t.data() + m.text,
                                      std::min(m.stored - start.stored, m.text - start.text));
        m.stored -= same;
        m.text -= same;
        if (m.stored == start.stored || s[m.stored - 1] != ' ') return m;
        // Spaces that matched the text's just now and the stored spaces before them make one
        // run; its spaces beyond the text's are a gap before the line break that ends it.
        size_t end = m.stored;
        while (end < s.size() && s[end] == ' ') ++end;
        const size_t at = m.text + (end - m.stored);
        if (!GapFits(s, end) || !GapFits(t, at)) return m;
        size_t first = m.stored - 1;
        while (first > start.stored && s[first - 1] == ' ') --first;
        m.gaps.push_back({at, first + (end - m.stored), m.stored - first});
        m.stored = first;
    }
}

// Where the gaps of text[from, to) go: the first place after every kBlockBytes of text, and the
// last place there is.
std::vector<size_t> SpreadPlaces(std::string_view t, size_t from, size_t to)
{
    std::vector<size_t> places;
    for (size_t at = GapPlaceFrom(t, from + GappedText::kBlockBytes); at < to;
         at = GapPlaceFrom(t, at + GappedText::kBlockBytes))
        places.push_back(at);
    if (GapFits(t, to) && (places.empty() || places.back() != to)) places.push_back(to);
    if (places.empty() && GapFits(t, from)) places.push_back(from);
    return places;
}

// Writes text[from, to) at `out` with `slack` spaces shared out over `places` (within
// [from, to]); gives the end of what it wrote.
char* WriteWithGaps(char* out, std::string_view t, size_t from, size_t to, const std::vector<size_t>& places,
                    size_t slack)
{
    size_t at = from;
    for (size_t i = 0; i < places.size(); ++i) {
        out = std::copy(t.data() + at, t.data() + places[i], out);
        const size_t share = slack / places.size() + (i + 1 == places.size() ? slack % places.size() : 0);
        out = std::fill_n(out, share, ' ');
        at = places[i];
    }
    return std::copy(t.data() + at, t.data() + to, out);
}

void LayFresh(std::string& out, std::string_view t)
{
    const std::vector<size_t> places = SpreadPlaces(t, 0, t.size());
    const size_t slack = places.size() * GappedText::kGapBytes;
    // Every byte is written below: what the buffer held need not move if it must grow.
    if (out.capacity() < t.size() + slack) out.clear();
    out.resize(t.size() + slack);
    WriteWithGaps(out.data(), t, 0, t.size(), places, slack);
}

// The stored bytes [storedFrom, storedTo) that stand for text[textFrom, textTo) and must be
// replaced by it and its gaps, keeping their length.
struct Region {
    size_t storedFrom;
    size_t storedTo;
    size_t textFrom;
    size_t textTo;

    size_t Room() const { return storedTo - storedFrom; }
    size_t Length() const { return textTo - textFrom; }
};

// The last place in text[from, to] where a gap may stand, or `to` + 1 when there is none.
size_t LastGapPlace(std::string_view t, size_t from, size_t to)
{
    if (GapFits(t, to)) return to;
    for (size_t at = to; at > from; --at) {
        if (GapFits(t, at - 1)) return at - 1;
    }
    return to + 1;
}

} // namespace

void GappedText::Lay(std::string& stored, std::string_view text)
{
    if (text.size() < kLeastBytes) {
        stored.assign(text);
        return;
    }
    if (stored.size() < text.size() || stored.size() - text.size() > text.size() / kMostSlackShare)
        return LayFresh(stored, text);
    Agreement front = AgreeFromStart(stored, text);
    if (front.stored == stored.size() && front.text == text.size()) return;
    Agreement back = AgreeFromEnd(stored, text, front);
    Region r{front.stored, back.stored, front.text, back.text};
    // The change takes in the gaps nearest it, one at a time, until they make room for it and
    // give its spare bytes a place to stand.
    enum class Widened { None, Front, Back } widened = Widened::None;
    for (;;) {
        if (r.Room() >= r.Length()) {
            const bool spare = r.Room() > r.Length();
            if (!spare || widened != Widened::None || LastGapPlace(text, r.textFrom, r.textTo) <= r.textTo) break;
        }
        const bool hasFront = !front.gaps.empty();
        const bool hasBack = !back.gaps.empty();
        if (!hasFront && !hasBack) return LayFresh(stored, text);
        const size_t frontCost = hasFront ? r.storedFrom - front.gaps.back().stored : SIZE_MAX;
        const size_t backCost =
            hasBack ? back.gaps.back().stored + back.gaps.back().length - r.storedTo : SIZE_MAX;
        if (frontCost <= backCost) {
            r.storedFrom = front.gaps.back().stored;
            r.textFrom = front.gaps.back().text;
            front.gaps.pop_back();
            widened = widened == Widened::Back ? Widened::Back : Widened::Front;
        } else {
            r.storedTo = back.gaps.back().stored + back.gaps.back().length;
            r.textTo = back.gaps.back().text;
            back.gaps.pop_back();
            widened = Widened::Back;
        }
    }
    // The spare bytes: spread over a long region; in a short one, at the gap taken in last from
    // behind (or from before), so that what stands beyond it keeps its place.
    std::vector<size_t> places;
    if (r.Room() > r.Length()) {
        if (r.Length() >= 2 * kBlockBytes)
            places = SpreadPlaces(text, r.textFrom, r.textTo);
        else if (widened == Widened::Front)
            places.push_back(r.textFrom);
        if (places.empty()) places.push_back(LastGapPlace(text, r.textFrom, r.textTo));
        // Found above, before the region was taken as it is; never left without a place.
        if (places.back() > r.textTo) return LayFresh(stored, text);
    }
    WriteWithGaps(stored.data() + r.storedFrom, text, r.textFrom, r.textTo, places, r.Room() - r.Length());
}
