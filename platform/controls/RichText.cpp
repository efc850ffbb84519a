/*
 * Implements the document model: paragraphs of runs that index a format table shared with
 * fragments. Positions map to paragraph and offset through a cached list of paragraph starts,
 * which Touch marks stale after each change and the next lookup rebuilds. Replace builds new
 * paragraphs by splicing the text before the change, the fragment and the text after it through
 * AppendPart. It then commits them through ReplaceParagraphs, which returns the paragraphs it
 * removed. Readers build a document in order with Append and AppendParagraph.
 */
#include "platform/controls/RichText.h"

#include <algorithm>

namespace richtext {

// ---------------------------------------------------------------------------------------------
// Paragraphs and runs

int Paragraph::FormatAt(int offset) const
{
    // With runs {3, A} and {2, B}, offset 3 gives B, and offsets at or past the end give the last
    // run's format.
    int at = 0;
    for (const Run& run : runs) {
        if (offset < at + run.length)
            return run.format;
        at += run.length;
    }
    return runs.back().format;
}

// Drops empty runs and merges neighbours of one format: {2, A}, {0, B}, {3, A} becomes {5, A}.
void NormaliseRuns(Paragraph& para)
{
    std::vector<Run> out;
    out.reserve(para.runs.size());
    for (const Run& run : para.runs) {
        if (run.length == 0)
            continue;
        if (!out.empty() && out.back().format == run.format)
            out.back().length += run.length;
        else
            out.push_back(run);
    }
    // If every run was empty, one zero-length run in the last format remains, so runs are never
    // empty.
    if (out.empty())
        out.push_back(Run{0, para.runs.empty() ? 0 : para.runs.back().format});
    para.runs = std::move(out);
}

// Splits only strictly inside a run: {5, A} at 2 becomes {2, A}, {3, A}, and an offset on a
// boundary changes nothing.
void SplitRunsAt(Paragraph& para, int offset)
{
    int at = 0;
    for (size_t i = 0; i < para.runs.size(); ++i) {
        Run& run = para.runs[i];
        if (offset > at && offset < at + run.length) {
            Run tail{at + run.length - offset, run.format};
            run.length = offset - at;
            para.runs.insert(para.runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
            return;
        }
        at += run.length;
    }
}

namespace {

// Appends the characters [from, to) of `source` (runs re-interned into `table` when the
// source's formats live in another table) to `dest`.
void AppendPart(Paragraph& dest, const Paragraph& source, int from, int to, const FormatTable& sourceTable,
                FormatTable& table, bool sameTable)
{
    // Runs are appended without merging into dest's last run; Replace normalises afterwards.
    if (to <= from)
        return;
    dest.text.append(source.text, static_cast<size_t>(from), static_cast<size_t>(to - from));
    int at = 0;
    for (const Run& run : source.runs) {
        const int begin = std::max(at, from);
        const int end = std::min(at + run.length, to);
        if (end > begin) {
            // Formats from another table are copied by value into this one, so the new index means
            // the same format here.
            const int format = sameTable ? run.format : table.Intern(sourceTable.At(run.format));
            dest.runs.push_back(Run{end - begin, format});
        }
        at += run.length;
    }
}

// The mark format is the last run's format, moved into this table when the tables differ.
int MarkFormat(const Paragraph& p, const FormatTable& sourceTable, FormatTable& table, bool sameTable)
{
    const int f = p.runs.back().format;
    return sameTable ? f : table.Intern(sourceTable.At(f));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Format table

FormatTable::FormatTable()
{
    // Index 0 is the default format, so the format 0 of a default Run is valid in every table.
    Intern(CharFormat{});
}

// Equal formats always share one index, and indices are never removed, so existing runs stay
// valid.
int FormatTable::Intern(const CharFormat& format)
{
    auto it = m_index.find(format);
    if (it != m_index.end())
        return it->second;
    const int index = static_cast<int>(m_formats.size());
    m_formats.push_back(format);
    m_index.emplace(format, index);
    return index;
}

// ---------------------------------------------------------------------------------------------
// Document

Document::Document() : Document(std::make_shared<FormatTable>()) {}

// A new document holds one empty paragraph; Clear and ReplaceParagraphs keep at least one.
Document::Document(std::shared_ptr<FormatTable> formats) : m_formats(std::move(formats)), m_paras(1) {}

// Each mark counts as one character: lengths 3 and 2 give starts 0 and 4.
void Document::RebuildStarts() const
{
    m_starts.resize(m_paras.size());
    int at = 0;
    for (size_t i = 0; i < m_paras.size(); ++i) {
        m_starts[i] = at;
        at += m_paras[i].Length() + 1;
    }
    m_startsValid = true;
}

int Document::Length() const
{
    if (!m_startsValid)
        RebuildStarts();
    // The last paragraph has no mark after it, so lengths 3 and 2 give 6.
    return m_starts.back() + m_paras.back().Length();
}

int Document::Start(int para) const
{
    if (!m_startsValid)
        RebuildStarts();
    return m_starts[static_cast<size_t>(std::clamp(para, 0, ParagraphCount() - 1))];
}

Place Document::Locate(int pos) const
{
    if (!m_startsValid)
        RebuildStarts();
    // upper_bound finds the first start past pos. With starts {0, 4}, pos 3 is paragraph 0 offset
    // 3 and pos 4 is paragraph 1 offset 0.
    pos = std::clamp(pos, 0, Length());
    auto it = std::upper_bound(m_starts.begin(), m_starts.end(), pos);
    const int para = static_cast<int>(it - m_starts.begin()) - 1;
    return Place{para, pos - m_starts[static_cast<size_t>(para)]};
}

std::u16string Document::Text(int from, int to) const
{
    Place a = Locate(from);
    Place b = Locate(to);
    std::u16string out;
    for (int p = a.para; p <= b.para; ++p) {
        const Paragraph& para = At(p);
        const int begin = p == a.para ? a.offset : 0;
        const int end = p == b.para ? b.offset : para.Length();
        if (end > begin)
            out.append(para.text, static_cast<size_t>(begin), static_cast<size_t>(end - begin));
        // Each mark crossed becomes one '\r'.
        if (p < b.para)
            out.push_back(u'\r');
    }
    return out;
}

int Document::FormatAt(int pos) const
{
    Place place = Locate(pos);
    const Paragraph& p = At(place.para);
    // At a paragraph's start there is no character before pos, so the first character's format is
    // used.
    if (place.offset > 0)
        return p.FormatAt(place.offset - 1);
    return p.FormatAt(0);
}

Document Document::Slice(int from, int to) const
{
    if (to < from)
        std::swap(from, to);
    // The slice shares this table, so run indices copy over unchanged.
    Document out(m_formats);
    out.m_paras.clear();
    Place a = Locate(from);
    Place b = Locate(to);
    for (int p = a.para; p <= b.para; ++p) {
        const Paragraph& source = At(p);
        Paragraph part;
        part.runs.clear();
        part.para = source.para;
        const int begin = p == a.para ? a.offset : 0;
        const int end = p == b.para ? b.offset : source.Length();
        AppendPart(part, source, begin, end, *m_formats, *m_formats, true);
        // An empty part keeps the format at its start as its mark.
        if (part.runs.empty())
            part.runs.push_back(Run{0, source.FormatAt(begin)});
        out.m_paras.push_back(std::move(part));
    }
    out.Touch();
    return out;
}

Change Document::ReplaceParagraphs(int first, int count, std::vector<Paragraph> paras)
{
    // first may equal ParagraphCount, which appends.
    first = std::clamp(first, 0, ParagraphCount());
    count = std::clamp(count, 0, ParagraphCount() - first);
    Change change;
    change.first = first;
    change.count = static_cast<int>(paras.size());
    // Calling ReplaceParagraphs(first, count, removed) puts the old paragraphs back, which is how
    // undo uses a Change.
    change.removed.assign(m_paras.begin() + first, m_paras.begin() + first + count);
    // Cached layouts are dropped so the new paragraphs are laid out afresh.
    for (Paragraph& p : paras)
        p.layout = ParaLayout{};
    m_paras.erase(m_paras.begin() + first, m_paras.begin() + first + count);
    m_paras.insert(m_paras.begin() + first, std::make_move_iterator(paras.begin()), std::make_move_iterator(paras.end()));
    if (m_paras.empty())
        m_paras.emplace_back();
    Touch();
    return change;
}

Change Document::Replace(int from, int to, const Document& fragment)
{
    if (to < from)
        std::swap(from, to);
    // For "hello" with [1, 3) replaced by "X", the result is "h" + "X" + "lo". With a
    // two-paragraph fragment, the first keeps the head and the fragment's paragraph format, and
    // the last gets the tail and the tail's paragraph format.
    Place a = Locate(from);
    Place b = Locate(to);
    const Paragraph& head = At(a.para);
    const Paragraph& tail = At(b.para);
    // Run indices are kept as they are only when both documents share one table object.
    const bool same = fragment.m_formats == m_formats;
    const FormatTable& ft = *fragment.m_formats;
    std::vector<Paragraph> out;
    const int pieces = fragment.ParagraphCount();
    for (int i = 0; i < pieces; ++i) {
        const Paragraph& piece = fragment.At(i);
        Paragraph p;
        p.runs.clear();
        if (i == 0)
            AppendPart(p, head, 0, a.offset, *m_formats, *m_formats, true);
        AppendPart(p, piece, 0, piece.Length(), ft, *m_formats, same);
        const bool last = i + 1 == pieces;
        if (last) {
            p.para = tail.para;
            AppendPart(p, tail, b.offset, tail.Length(), *m_formats, *m_formats, true);
        } else {
            p.para = piece.para;
        }
        if (p.runs.empty()) {
            // Nothing but a mark: it keeps the fragment's mark format, or after a deletion the
            // format of the first character deleted, so typing there continues it.
            const int format = fragment.Length() > 0 ? MarkFormat(piece, ft, *m_formats, same)
                                                     : head.FormatAt(a.offset);
            p.runs.push_back(Run{0, format});
        }
        NormaliseRuns(p);
        out.push_back(std::move(p));
    }
    // Every paragraph from a.para to b.para, inclusive, is replaced.
    return ReplaceParagraphs(a.para, b.para - a.para + 1, std::move(out));
}

Change Document::InsertText(int from, int to, std::u16string_view text, int format)
{
    // The inserted paragraphs take the paragraph format of the paragraph where the change begins.
    const ParaFormat para = At(Locate(std::min(from, to)).para).para;
    return Replace(from, to, FromPlainText(m_formats, text, format, para));
}

Document Document::FromPlainText(std::shared_ptr<FormatTable> formats, std::u16string_view text, int format,
                                 const ParaFormat& para)
{
    Document fragment(std::move(formats));
    fragment.m_paras.front().para = para;
    fragment.m_paras.front().runs.front().format = format;
    size_t start = 0;
    // CR, LF and the pair CR LF each end one paragraph; the pair is skipped as a single break.
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (!end && text[i] != u'\r' && text[i] != u'\n')
            continue;
        fragment.Append(text.substr(start, i - start), format);
        if (end)
            break;
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        fragment.AppendParagraph(para);  // its first run takes the format of the last one: `format`
        start = i + 1;
    }
    return fragment;
}

void Document::Append(std::u16string_view text, int format)
{
    if (text.empty())
        return;
    Paragraph& p = m_paras.back();
    p.text.append(text);
    // An empty paragraph's zero-length run is replaced, not followed, so no empty run stays in
    // front.
    if (p.runs.size() == 1 && p.runs.front().length == 0)
        p.runs.front() = Run{static_cast<int>(text.size()), format};
    else if (p.runs.back().format == format)
        p.runs.back().length += static_cast<int>(text.size());
    else
        p.runs.push_back(Run{static_cast<int>(text.size()), format});
    Touch();
}

void Document::AppendParagraph(const ParaFormat& given)
{
    // emplace_back may reallocate the vector, so the format is copied first.
    const ParaFormat format = given;  // `given` may live in the paragraph vector that grows here
    const int mark = m_paras.back().runs.back().format;
    m_paras.emplace_back();
    m_paras.back().para = format;
    m_paras.back().runs.front().format = mark;
    Touch();
}

void Document::Clear()
{
    // Back to one default paragraph, with the format table kept.
    m_paras.assign(1, Paragraph{});
    Touch();
}

} // namespace richtext
