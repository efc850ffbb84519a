#pragma once
// RTF in and out for the rich edit.
//
// The reader takes what desktop word processors write: font and colour tables, text as \'hh
// bytes in the font's or the document's code page (\ansi, \mac, \pc, \pca, \ansicpgN and the
// fonts' \fcharset, decoded through iconv), \uN with its fallback, fields (a HYPERLINK
// field's result becomes link text), paragraph and character properties, and the old and the
// new ways of marking lists: the number a writer shows before a list paragraph (\listtext,
// \pntext: "1.", "a)") begins the paragraph's text, while a bullet character there, or a list
// paragraph (\lsN) without a marker, makes it a bullet paragraph. The document ends at its
// closing brace; what follows it is not read. Destinations it does not know, pictures and objects' data are
// skipped whole (the pictures counted); tables give their text, a cell ending in a tab and a row
// in a paragraph, nested tables too (their text for older readers, \nonesttables, is left out). RTF is
// outside input: groups nest at most kMaxDepth deep (deeper groups share the deepest state, each
// still ending the destination it starts, and leave their parent as they found it), \binN and every
// parameter are bounded, and a truncated document gives what was read.
//
// The writer writes code page 936 with a font table of charset 134 faces, a colour table, and
// per paragraph its alignment, indents and bullet; links become HYPERLINK fields so that they
// come back as links.
#include "platform/controls/RichText.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace richtext {

constexpr int kMaxDepth = 1000;
constexpr int kRtfDefaultSizeTwips = 240;  // the size RTF means when it names none

// Pulls bytes: fills up to `size` bytes and returns how many; 0 ends the input.
using ByteSource = std::function<size_t(char* buffer, size_t size)>;

// What a reading left out of the document because a document holds only text.
struct RtfOmissions {
    int pictures = 0;  // pictures (each once, though a file may hold a second copy for older readers)
};

// Reads a whole RTF document into a new document over `formats`; what it leaves out is
// counted into `omitted` when given.
Document ReadRtf(const ByteSource& source, std::shared_ptr<FormatTable> formats, RtfOmissions* omitted = nullptr);
Document ReadRtf(std::string_view rtf, std::shared_ptr<FormatTable> formats, RtfOmissions* omitted = nullptr);
bool LooksLikeRtf(std::string_view start);

// Writes [from, to) of `doc` as an RTF document. `defaultFace` (code page 936) names the face of
// runs whose format leaves it to the control.
std::string WriteRtf(const Document& doc, int from, int to, const std::string& defaultFace);

} // namespace richtext
