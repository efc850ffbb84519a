#include "mapdoc/XmlLimits.h"

namespace {

// Position just past `terminator` at or after `from`, or npos.
size_t After(std::string_view text, size_t from, std::string_view terminator)
{
    size_t at = text.find(terminator, from);
    return at == std::string_view::npos ? at : at + terminator.size();
}

// True when the parser takes "<..." as an element: the "<" is followed by a letter, an
// underscore or any byte above ASCII.
bool OpensElement(std::string_view rest)
{
    if (rest.size() < 2)
        return false;
    const unsigned char c = static_cast<unsigned char>(rest[1]);
    return c >= 127 || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

bool WithinXmlLimits(std::string_view text, size_t maxBytes, int maxDepth)
{
    if (text.size() > maxBytes)
        return false;
    int depth = 0;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            at = After(text, at + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            at = After(text, at + 9, "]]>");
        } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
            at = After(text, at + 2, ">");
        } else if (rest.starts_with("</")) {
            // An end tag with nothing open (before the root, or one too many) must not
            // give later elements room beyond the limit.
            if (depth > 0)
                --depth;
            at = After(text, at + 2, ">");
        } else if (!OpensElement(rest)) {
            // The parser reads "<" followed by anything but a name as an unknown node
            // that ends at the next ">", quotes or not.
            at = After(text, at + 1, ">");
        } else {
            // An opening tag: find its end outside quoted attribute values.
            char quote = 0;
            size_t i = at + 1;
            for (; i < text.size(); ++i) {
                char c = text[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (i >= text.size())
                return true;  // unterminated: the parser reports it
            if (text[i - 1] != '/' && ++depth > maxDepth)
                return false;
            at = i + 1;
        }
        if (at == std::string_view::npos)
            return true;
    }
    return true;
}

namespace {

bool Continues(std::string_view text, size_t at)
{
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// Bytes of the sequence a lead byte announces: 1 for ASCII, 0 for a byte no sequence starts with.
size_t LeadLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Bytes of the well-formed sequence starting at `at`, or 0 when it is malformed.
size_t SequenceLength(std::string_view text, size_t at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const size_t length = LeadLength(lead);
    if (length <= 1)
        return length;
    unsigned char low = 0x80;  // the second byte's range, narrower after some leads
    unsigned char high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;  // no overlong forms
    if (lead == 0xED)
        high = 0x9F;  // no surrogates
    if (lead == 0xF0)
        low = 0x90;
    if (lead == 0xF4)
        high = 0x8F;  // nothing above U+10FFFF
    if (at + 1 >= text.size())
        return 0;
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (!Continues(text, at + i))
            return 0;
    }
    return length;
}

} // namespace

std::string RepairUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    RepairUtf8(text, out);
    return out;
}

void RepairUtf8(std::string_view text, std::string& out)
{
    size_t at = 0;
    while (at < text.size()) {
        // Markup and most titles are plain ASCII: such runs go over whole.
        size_t ascii = at;
        while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80)
            ++ascii;
        out.append(text.data() + at, ascii - at);
        at = ascii;
        if (at == text.size())
            break;
        const size_t length = SequenceLength(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
            continue;
        }
        out.append(text.data() + at, length);
        at += length;
    }
}

size_t RepairUtf8Piece(std::string_view piece, std::string& out)
{
    // A lead byte among the last three whose sequence runs past the end, followed only by
    // continuation bytes, may yet be completed.
    size_t held = 0;
    for (size_t back = 1; back <= 3 && back <= piece.size(); ++back) {
        const auto byte = static_cast<unsigned char>(piece[piece.size() - back]);
        if (byte >= 0x80 && byte <= 0xBF)
            continue;
        if (LeadLength(byte) > back)
            held = back;
        break;
    }
    RepairUtf8(piece.substr(0, piece.size() - held), out);
    return held;
}
