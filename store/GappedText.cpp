#include "store/GappedText.h"

#include "platform/base/AlignedMapping.h"
#include "platform/base/PagePopulator.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace {

// A text whose gaps have grown past this share of it (after branches were deleted, say) is laid
// out afresh: the row shrinks, once, instead of keeping the spaces for ever.
constexpr size_t kMostSlackShare = 8;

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

// The new text, read where its pieces lie: the bytes of the pieces one after the other, with
// what the layout asks of them (a byte, runs compared with the stored text, line breaks and
// anchors found, runs copied out) done across the pieces' ends.
class PiecedText {
public:
    explicit PiecedText(std::span<const std::string_view> pieces)
    {
        for (const std::string_view piece : pieces) {
            if (piece.empty()) continue;
            m_starts.push_back(m_size);
            m_pieces.push_back(piece);
            m_size += piece.size();
        }
    }

    size_t size() const { return m_size; }
    char operator[](size_t at) const
    {
        const size_t p = PieceAt(at);
        return m_pieces[p][at - m_starts[p]];
    }

    // How many of the `n` bytes from `s` on agree with the text's from `at` on, from their start.
    size_t CommonStartWith(const char* s, size_t at, size_t n) const
    {
        size_t done = 0;
        for (size_t p = n > 0 ? PieceAt(at) : 0; done < n; ++p) {
            const size_t in = at + done - m_starts[p];
            const size_t run = std::min(n - done, m_pieces[p].size() - in);
            const size_t same = CommonStart(s + done, m_pieces[p].data() + in, run);
            done += same;
            if (same < run) break;
        }
        return done;
    }

    // How many of the `n` bytes before `sEnd` agree with the text's before `atEnd`, from their end.
    size_t CommonEndWith(const char* sEnd, size_t atEnd, size_t n) const
    {
        size_t done = 0;
        while (done < n) {
            const size_t end = atEnd - done;
            const size_t p = PieceAt(end - 1);
            const size_t inEnd = end - m_starts[p];
            const size_t run = std::min(n - done, inEnd);
            const size_t same = CommonEnd(sEnd - done, m_pieces[p].data() + inEnd, run);
            done += same;
            if (same < run) break;
        }
        return done;
    }

    // Where the first "\n" at or after `from` stands, or the text's size.
    size_t FindNewline(size_t from) const
    {
        for (size_t p = from < m_size ? PieceAt(from) : m_pieces.size(); p < m_pieces.size(); ++p) {
            const size_t in = from > m_starts[p] ? from - m_starts[p] : 0;
            const void* found = std::memchr(m_pieces[p].data() + in, '\n', m_pieces[p].size() - in);
            if (found) return m_starts[p] + static_cast<size_t>(static_cast<const char*>(found) - m_pieces[p].data());
        }
        return m_size;
    }

    // Where the first `what` wholly inside [from, to) begins, or npos. A stretch across pieces is
    // copied out to be searched (the layout searches stretches of some 128 KiB).
    size_t Find(std::string_view what, size_t from, size_t to) const
    {
        if (to > m_size || from + what.size() > to) return std::string_view::npos;
        const size_t p = PieceAt(from);
        const char* base = nullptr;
        std::string copy;
        if (to - m_starts[p] <= m_pieces[p].size()) {
            base = m_pieces[p].data() + (from - m_starts[p]);
        } else {
            copy.resize(to - from);
            CopyTo(copy.data(), from, to);
            base = copy.data();
        }
        const void* hit = memmem(base, to - from, what.data(), what.size());
        return hit ? from + static_cast<size_t>(static_cast<const char*>(hit) - base) : std::string_view::npos;
    }

    // Copies the bytes [from, to) to `out`; the end of what it wrote.
    char* CopyTo(char* out, size_t from, size_t to) const
    {
        Runs(from, to, [&](const char* bytes, size_t run) { out = std::copy_n(bytes, run, out); });
        return out;
    }

    void AppendTo(std::string& out, size_t from, size_t to) const
    {
        Runs(from, to, [&](const char* bytes, size_t run) { out.append(bytes, run); });
    }

private:
    // Calls `visit` with each run of the bytes [from, to) that lies in one piece, in order.
    template <class Visit> void Runs(size_t from, size_t to, Visit&& visit) const
    {
        for (size_t p = from < to ? PieceAt(from) : m_pieces.size(); from < to; ++p) {
            const size_t in = from - m_starts[p];
            const size_t run = std::min(to - from, m_pieces[p].size() - in);
            visit(m_pieces[p].data() + in, run);
            from += run;
        }
    }

    // The piece that holds byte `at` (< size()).
    size_t PieceAt(size_t at) const
    {
        return static_cast<size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), at) - m_starts.begin()) - 1;
    }

    std::vector<std::string_view> m_pieces;
    std::vector<size_t> m_starts;
    size_t m_size = 0;
};

// Whether a gap may stand right before t[at]: before a line break ("\n", or the "\r" of "\r\n")
// or at the text's end. For the stored text and the new one alike.
template <class Text> bool GapFits(const Text& t, size_t at)
{
    if (at >= t.size()) return at == t.size();
    if (t[at] == '\n') return at == 0 || t[at - 1] != '\r';
    return t[at] == '\r' && at + 1 < t.size() && t[at + 1] == '\n';
}

// The place where a gap may stand before the first line break that ends at or after `from`
// (one byte before `from` when that is the "\r" of a "\r\n"), or the text's end.
size_t GapPlaceFrom(const PiecedText& t, size_t from)
{
    if (from >= t.size()) return t.size();
    const size_t at = t.FindNewline(from);
    if (at == t.size()) return t.size();
    return at > 0 && t[at - 1] == '\r' ? at - 1 : at;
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
    std::vector<Gap> gaps;  // in the order found: nearest to the offsets last
};

// How far the stored text from `stored` and the text from `text` agree, going forward no
// further than `storedEnd` and `textEnd`.
Agreement AgreeForward(std::string_view s, const PiecedText& t, size_t stored, size_t text, size_t storedEnd,
                       size_t textEnd)
{
    Agreement m{stored, text, {}};
    for (;;) {
        const size_t same =
            t.CommonStartWith(s.data() + m.stored, m.text, std::min(storedEnd - m.stored, textEnd - m.text));
        m.stored += same;
        m.text += same;
        // A run of spaces that the text lacks, right before a line break in both, is a gap.
        if (m.stored == storedEnd || s[m.stored] != ' ' || !GapFits(t, m.text)) return m;
        size_t end = m.stored;
        while (end < storedEnd && s[end] == ' ') ++end;
        if (!GapFits(s, end)) return m;
        m.gaps.push_back({m.text, m.stored, end - m.stored});
        m.stored = end;
    }
}

// The same from the end, going no further back than the agreement from the start.
Agreement AgreeFromEnd(std::string_view s, const PiecedText& t, const Agreement& start)
{
    Agreement m{s.size(), t.size(), {}};
    for (;;) {
        const size_t same =
            t.CommonEndWith(s.data() + m.stored, m.text, std::min(m.stored - start.stored, m.text - start.text));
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
std::vector<size_t> SpreadPlaces(const PiecedText& t, size_t from, size_t to)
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
char* WriteWithGaps(char* out, const PiecedText& t, size_t from, size_t to, const std::vector<size_t>& places,
                    size_t slack)
{
    size_t at = from;
    for (size_t i = 0; i < places.size(); ++i) {
        out = t.CopyTo(out, at, places[i]);
        const size_t share = slack / places.size() + (i + 1 == places.size() ? slack % places.size() : 0);
        out = std::fill_n(out, share, ' ');
        at = places[i];
    }
    return t.CopyTo(out, at, to);
}

void LayFresh(std::string& out, const PiecedText& t)
{
    const std::vector<size_t> places = SpreadPlaces(t, 0, t.size());
    const size_t slack = places.size() * GappedText::kGapBytes;
    const size_t bytes = t.size() + slack;
    // Every byte is appended below: the buffer is neither cleared first nor moved when it grows.
    // A buffer too small is let go of before the new one is taken, whose fresh pages come as
    // huge ones, taken ahead of the copy by helper threads.
    out.clear();
    PagePopulator pages;
    if (out.capacity() < bytes) {
        std::string().swap(out);
        out.reserve(bytes);
        AdviseHugePages(out);
        pages.Start({{out.data(), out.capacity()}});
    }
    size_t at = 0;
    for (size_t i = 0; i < places.size(); ++i) {
        t.AppendTo(out, at, places[i]);
        const size_t share = slack / places.size() + (i + 1 == places.size() ? slack % places.size() : 0);
        out.append(share, ' ');
        at = places[i];
    }
    t.AppendTo(out, at, t.size());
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
size_t LastGapPlace(const PiecedText& t, size_t from, size_t to)
{
    if (GapFits(t, to)) return to;
    for (size_t at = to; at > from; --at) {
        if (GapFits(t, at - 1)) return at - 1;
    }
    return to + 1;
}

// The gaps of a stretch where the stored text and the text agree, in order; those in
// [free, freeEnd) are not yet taken by the changes on either side.
struct Stretch {
    std::vector<Gap> gaps;
    size_t free = 0;
    size_t freeEnd = 0;

    explicit Stretch(std::vector<Gap> found) : gaps(std::move(found)), free(0), freeEnd(gaps.size()) {}
    bool HasFree() const { return free < freeEnd; }
};

// A change made ready to be written: its region and where its spare bytes stand.
struct Fitted {
    Region region;
    std::vector<size_t> places;
};

// Widens `r` over the nearest free gaps of the stretches before and after it until they make
// room for it and give its spare bytes a place to stand; false when they run out first.
bool Fit(const PiecedText& t, Region r, Stretch& before, Stretch& after, Fitted& fitted)
{
    enum class Widened { None, Front, Back } widened = Widened::None;
    for (;;) {
        if (r.Room() >= r.Length()) {
            const bool spare = r.Room() > r.Length();
            if (!spare || widened != Widened::None || LastGapPlace(t, r.textFrom, r.textTo) <= r.textTo) break;
        }
        if (!before.HasFree() && !after.HasFree()) return false;
        const Gap* front = before.HasFree() ? &before.gaps[before.freeEnd - 1] : nullptr;
        const Gap* back = after.HasFree() ? &after.gaps[after.free] : nullptr;
        const size_t frontCost = front ? r.storedFrom - front->stored : SIZE_MAX;
        const size_t backCost = back ? back->stored + back->length - r.storedTo : SIZE_MAX;
        if (frontCost <= backCost) {
            r.storedFrom = front->stored;
            r.textFrom = front->text;
            --before.freeEnd;
            widened = widened == Widened::Back ? Widened::Back : Widened::Front;
        } else {
            r.storedTo = back->stored + back->length;
            r.textTo = back->text;
            ++after.free;
            widened = Widened::Back;
        }
    }
    // The spare bytes: spread over a long region; in a short one, at the gap taken in last from
    // behind (or from before), so that what stands beyond it keeps its place.
    fitted.region = r;
    fitted.places.clear();
    if (r.Room() > r.Length()) {
        if (r.Length() >= 2 * GappedText::kBlockBytes)
            fitted.places = SpreadPlaces(t, r.textFrom, r.textTo);
        else if (widened == Widened::Front)
            fitted.places.push_back(r.textFrom);
        if (fitted.places.empty()) fitted.places.push_back(LastGapPlace(t, r.textFrom, r.textTo));
        // Found above, before the region was taken as it is; never left without a place.
        if (fitted.places.back() > r.textTo) return false;
    }
    return true;
}

// The start of the first stored gap's line break after `from` and before `end` (a run of spaces
// right before it), or `end`.
size_t NextGapBreak(std::string_view s, size_t from, size_t end)
{
    while (from < end) {
        const void* found = std::memchr(s.data() + from, '\n', end - from);
        if (!found) return end;
        const size_t newline = static_cast<size_t>(static_cast<const char*>(found) - s.data());
        const size_t at = newline > 0 && s[newline - 1] == '\r' ? newline - 1 : newline;
        if (at > from && s[at - 1] == ' ') return at;
        from = newline + 1;
    }
    return end;
}

// From a change at stored offset `stored` and text offset `text`, the first stored gap after it
// whose following bytes stand in the text near where they stood: where the two agree again after
// the change (its line break at `resumeStored` and `resumeText`). Changes of length beyond
// kReach, and changes spread over more than kMostGaps gaps, are not looked past.
bool Resync(std::string_view s, const PiecedText& t, size_t stored, size_t text, size_t storedEnd, size_t textEnd,
            size_t& resumeStored, size_t& resumeText)
{
    constexpr size_t kAnchorBytes = 64;
    constexpr size_t kReach = 64 * 1024;
    constexpr int kMostGaps = 64;
    size_t from = stored;
    for (int tries = 0; tries < kMostGaps; ++tries) {
        const size_t at = NextGapBreak(s, from, storedEnd);
        if (storedEnd - at < kAnchorBytes) return false;
        const std::string_view anchor = s.substr(at, kAnchorBytes);
        const size_t expected = text + (at - stored);
        size_t lo = std::max(text, expected > kReach ? expected - kReach : 0);
        const size_t hi = std::min(textEnd, expected + kReach + kAnchorBytes);
        while (lo + kAnchorBytes <= hi) {
            const size_t found = t.Find(anchor, lo, hi);
            if (found == std::string_view::npos) break;
            if (GapFits(t, found)) {
                resumeStored = at;
                resumeText = found;
                return true;
            }
            lo = found + 1;
        }
        from = at + 1;
    }
    return false;
}

// The changes between the agreements from the start and from the end, each with the stretches
// of agreement around it: stretches[k] stands before regions[k] and stretches[k + 1] after it.
struct Changes {
    std::vector<Region> regions;
    std::vector<Stretch> stretches;
};

Changes FindChanges(std::string_view s, const PiecedText& t, const Agreement& front, const Agreement& back)
{
    Changes c;
    c.stretches.emplace_back(front.gaps);
    size_t stored = front.stored;
    size_t text = front.text;
    for (;;) {
        size_t resumeStored = back.stored;
        size_t resumeText = back.text;
        const bool resumed = Resync(s, t, stored, text, back.stored, back.text, resumeStored, resumeText);
        c.regions.push_back({stored, resumeStored, text, resumeText});
        if (!resumed) break;
        Agreement between = AgreeForward(s, t, resumeStored, resumeText, back.stored, back.text);
        stored = between.stored;
        text = between.text;
        c.stretches.emplace_back(std::move(between.gaps));
        if (stored == back.stored && text == back.text) break;
    }
    // The agreement from the end joins the last stretch when nothing changed between them.
    std::vector<Gap> last(back.gaps.rbegin(), back.gaps.rend());
    if (c.stretches.size() == c.regions.size() + 1) {
        Stretch& joined = c.stretches.back();
        joined.gaps.insert(joined.gaps.end(), last.begin(), last.end());
        joined.freeEnd = joined.gaps.size();
    } else {
        c.stretches.emplace_back(std::move(last));
    }
    return c;
}

// Every change fitted into the gaps of the stretches around it; false when one does not fit.
bool FitEach(const PiecedText& t, Changes& c, std::vector<Fitted>& fitted)
{
    fitted.resize(c.regions.size());
    for (size_t k = 0; k < c.regions.size(); ++k) {
        if (!Fit(t, c.regions[k], c.stretches[k], c.stretches[k + 1], fitted[k])) return false;
    }
    return true;
}

} // namespace

void GappedText::Lay(std::string& stored, std::string_view text) { Lay(stored, std::span(&text, 1)); }

void GappedText::Lay(std::string& stored, std::span<const std::string_view> pieces)
{
    const PiecedText text(pieces);
    if (text.size() < kLeastBytes) {
        stored.clear();
        text.AppendTo(stored, 0, text.size());
        return;
    }
    if (!ReadsStored(stored.size(), text.size())) return LayFresh(stored, text);
    const Agreement front = AgreeForward(stored, text, 0, 0, stored.size(), text.size());
    if (front.stored == stored.size() && front.text == text.size()) return;
    const Agreement back = AgreeFromEnd(stored, text, front);
    // Each change apart, where the stored text and the text agree between them; otherwise (a
    // change larger than the gaps around it) all of them as one.
    std::vector<Fitted> fitted;
    Changes apart = FindChanges(stored, text, front, back);
    if (apart.regions.size() <= 1 || !FitEach(text, apart, fitted)) {
        Changes whole;
        whole.regions.push_back({front.stored, back.stored, front.text, back.text});
        whole.stretches.emplace_back(front.gaps);
        whole.stretches.emplace_back(std::vector<Gap>(back.gaps.rbegin(), back.gaps.rend()));
        if (!FitEach(text, whole, fitted)) return LayFresh(stored, text);
    }
    for (const Fitted& f : fitted) {
        const Region& r = f.region;
        WriteWithGaps(stored.data() + r.storedFrom, text, r.textFrom, r.textTo, f.places, r.Room() - r.Length());
    }
}

bool GappedText::ReadsStored(size_t storedBytes, size_t textBytes)
{
    return textBytes >= kLeastBytes && storedBytes >= textBytes && storedBytes - textBytes <= textBytes / kMostSlackShare;
}
