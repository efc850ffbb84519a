#pragma once
// The rich edit's document, kept apart from any window so that editing, formatting, undo and
// the RTF reader and writer are tested on their own.
//
// A document is a list of paragraphs. Each holds UTF-16 text, the runs that cut it into
// stretches of one character format, and its paragraph format. Positions count characters;
// the mark between two paragraphs counts as one character ('\r' in extracted text). Character
// formats live in a table the document shares with the fragments cut from it, and runs name
// them by index, so comparing two formats is comparing two integers.
//
// Every change goes through ReplaceParagraphs, which hands back what it replaced: that record
// is what undo and redo keep.
#include "platform/base/WinTypes.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace richtext {

constexpr int kDefaultSizeTwips = 200;  // 10 points
constexpr BYTE kGbkCharset = 134;

struct CharFormat {
    std::string face;  // code page 936; empty means the control's default face
    int sizeTwips = kDefaultSizeTwips;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool link = false;
    bool autoColor = true;
    COLORREF color = 0;
    BYTE charset = kGbkCharset;

    bool operator==(const CharFormat&) const = default;
    auto operator<=>(const CharFormat&) const = default;
};

enum class Align : WORD { Left = 1, Right = 2, Center = 3, Justify = 4 };

struct ParaFormat {
    Align alignment = Align::Left;
    bool bullet = false;
    int startIndent = 0;  // twips, the first line's left edge
    int rightIndent = 0;
    int offset = 0;  // twips, the other lines' edge relative to startIndent

    bool operator==(const ParaFormat&) const = default;
};

struct Run {
    int length = 0;
    int format = 0;
};

// What layout keeps per paragraph; reset whenever the paragraph changes.
struct LineBox {
    int start = 0;   // offset in the paragraph
    int length = 0;  // characters, trailing spaces included
    int ascent = 0;
    int height = 0;
    int width = 0;  // of the visible characters
};

struct ParaLayout {
    int width = -1;  // the width it was made for; -1 means none yet
    // The width an unwrapped paragraph's lines are centred or right-aligned in (the view's);
    // 0 when none is known. Wrapped lines are aligned in the width they were made for.
    int alignWidth = 0;
    const void* device = nullptr;
    int height = 0;
    int widest = 0;
    std::vector<LineBox> lines;
    std::vector<int> advances;  // per character, in device pixels
    std::vector<std::pair<int, int>> urls;  // [start, end) of text that reads as a URL
};

struct Paragraph {
    std::u16string text;
    std::vector<Run> runs{Run{}};  // never empty; an empty paragraph keeps one run of length 0
    ParaFormat para;
    mutable ParaLayout layout;  // a cache of the layout code, not part of the content

    int Length() const { return static_cast<int>(text.size()); }
    int FormatAt(int offset) const;  // of the character at offset; at the end, of the last one
};

class FormatTable {
public:
    FormatTable();
    int Intern(const CharFormat& format);
    const CharFormat& At(int index) const { return m_formats[static_cast<size_t>(index)]; }
    int Count() const { return static_cast<int>(m_formats.size()); }

private:
    std::vector<CharFormat> m_formats;
    std::map<CharFormat, int> m_index;
};

struct Place {
    int para = 0;
    int offset = 0;
};

// What one change replaced: paragraphs [first, first + count) now stand where `removed` stood.
struct Change {
    int first = 0;
    int count = 0;
    std::vector<Paragraph> removed;
};

class Document {
public:
    Document();
    explicit Document(std::shared_ptr<FormatTable> formats);

    const std::vector<Paragraph>& Paragraphs() const { return m_paras; }
    int ParagraphCount() const { return static_cast<int>(m_paras.size()); }
    const Paragraph& At(int para) const { return m_paras[static_cast<size_t>(para)]; }
    FormatTable& Formats() { return *m_formats; }
    const FormatTable& Formats() const { return *m_formats; }
    const std::shared_ptr<FormatTable>& SharedFormats() const { return m_formats; }

    int Length() const;
    Place Locate(int pos) const;  // clamped to the document
    int Start(int para) const;
    std::u16string Text(int from, int to) const;  // paragraph marks as '\r'
    int FormatAt(int pos) const;  // the format typing at pos continues: the character before it
    Document Slice(int from, int to) const;

    // The basic change: the characters [from, to) give way to `fragment`. The fragment's first
    // paragraph joins the text before `from`; its last joins the text after `to`, which keeps
    // its paragraph format. Returns what was replaced.
    Change Replace(int from, int to, const Document& fragment);
    // Plain text in one format; '\r', '\n' and "\r\n" start new paragraphs.
    Change InsertText(int from, int to, std::u16string_view text, int format);
    // The fragment that InsertText puts in: `text` in `format`, each paragraph in `para`.
    static Document FromPlainText(std::shared_ptr<FormatTable> formats, std::u16string_view text, int format,
                                  const ParaFormat& para);
    Change ReplaceParagraphs(int first, int count, std::vector<Paragraph> paras);

    template <typename Edit>
    Change EditCharacters(int from, int to, Edit edit);  // edit(CharFormat&) over [from, to)
    template <typename Edit>
    Change EditParagraphs(int from, int to, Edit edit);  // edit(ParaFormat&) over touched paragraphs

    // Building from the start, for readers: text joins the last paragraph.
    void Append(std::u16string_view text, int format);
    void AppendParagraph(const ParaFormat& format);
    Paragraph& Last() { return m_paras.back(); }

    void Clear();

private:
    void Touch() { m_startsValid = false; }
    std::vector<Paragraph> Split(int from, int to, int& first, int& count);
    void RebuildStarts() const;

    std::shared_ptr<FormatTable> m_formats;
    std::vector<Paragraph> m_paras;
    mutable std::vector<int> m_starts;
    mutable bool m_startsValid = false;
};

// Helpers the template members use.
void NormaliseRuns(Paragraph& para);
// Cuts the paragraph's runs so that a run starts at each of `offsets`.
void SplitRunsAt(Paragraph& para, int offset);

template <typename Edit>
Change Document::EditCharacters(int from, int to, Edit edit)
{
    Place a = Locate(from);
    Place b = Locate(to);
    std::vector<Paragraph> paras(m_paras.begin() + a.para, m_paras.begin() + b.para + 1);
    for (size_t i = 0; i < paras.size(); ++i) {
        Paragraph& p = paras[i];
        const int begin = i == 0 ? a.offset : 0;
        const int end = i + 1 == paras.size() ? b.offset : p.Length();
        SplitRunsAt(p, begin);
        SplitRunsAt(p, end);
        int at = 0;
        for (Run& run : p.runs) {
            const bool inside = (at >= begin && at + run.length <= end && run.length > 0) ||
                                (p.Length() == 0 && begin == 0 && end == 0 && i + 1 < paras.size());
            if (inside) {
                CharFormat f = m_formats->At(run.format);
                edit(f);
                run.format = m_formats->Intern(f);
            }
            at += run.length;
        }
        NormaliseRuns(p);
    }
    return ReplaceParagraphs(a.para, b.para - a.para + 1, std::move(paras));
}

template <typename Edit>
Change Document::EditParagraphs(int from, int to, Edit edit)
{
    Place a = Locate(from);
    Place b = Locate(to);
    std::vector<Paragraph> paras(m_paras.begin() + a.para, m_paras.begin() + b.para + 1);
    for (Paragraph& p : paras)
        edit(p.para);
    return ReplaceParagraphs(a.para, b.para - a.para + 1, std::move(paras));
}

} // namespace richtext
