#include "mapdoc/XmlLimits.h"

namespace {

// Position just past `terminator` at or after `from`, or npos.
size_t After(std::string_view text, size_t from, std::string_view terminator)
{
    size_t at = text.find(terminator, from);
    return at == std::string_view::npos ? at : at + terminator.size();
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
            --depth;
            at = After(text, at + 2, ">");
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
