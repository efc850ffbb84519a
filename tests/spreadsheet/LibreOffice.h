#pragma once
// Runs the office suite headless as the outside judge of the files the program writes
// and as the maker of files for it to read. Each caller gives its own profile folder, so
// tests may run side by side. When BRELLIX_OFFICE_SERVER names the folder of a running
// instance (tests/spreadsheet/office-server, started by CTest for the test program), the
// conversion is handed to that instance and its profile is used instead: the command still
// returns only once the file is written, but no office suite is started and set up for it.
#include <string>
#include <vector>

namespace libreoffice {

// Converts `input` into `outDir` with the given filter ("csv:...", "xls:..."); returns
// the converter's exit status (0 on success) and fills `log` with its output (a shared
// instance writes its output into its own log, which `log` then names).
int Convert(const std::string& input, const std::string& filter, const std::string& outDir,
            const std::string& profile, std::string& log);
// The same, reading the input with the named import filter ("MS Excel 2003 XML").
int Convert(const std::string& input, const std::string& filter, const std::string& outDir,
            const std::string& profile, std::string& log, const std::string& inFilter);

// The filter that writes CSV as UTF-8 with commas and double quotes.
std::string CsvFilter();

// In a flat text document the suite wrote (.fodt): the properties of the automatic text style
// that the span holding `word` names ("" if none).
inline std::string SpanProperties(const std::string& xml, const std::string& word)
{
    const std::string tail = "\">" + word + "</text:span>";
    const size_t end = xml.find(tail);
    if (end == std::string::npos)
        return "";
    const std::string head = "<text:span text:style-name=\"";
    const size_t start = xml.rfind(head, end);
    if (start == std::string::npos)
        return "";
    const std::string name = xml.substr(start + head.size(), end - start - head.size());
    const size_t style = xml.find("<style:style style:name=\"" + name + "\"");
    if (style == std::string::npos)
        return "";
    const size_t close = xml.find("</style:style>", style);
    return xml.substr(style, close == std::string::npos ? std::string::npos : close - style);
}

// A flat text document (.fodt) for the word processor to open: among its automatic styles the
// text styles B (bold), U (underline), S (strike-out) and Z (20 pt) and the bullet list style
// L1, then the caller's own `styles`; `body` holds its paragraphs.
inline std::string FlatTextDocument(const std::string& styles, const std::string& body)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>
  <style:style style:name="U" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
  <style:style style:name="S" style:family="text"><style:text-properties style:text-line-through-style="solid"/></style:style>
  <style:style style:name="Z" style:family="text"><style:text-properties fo:font-size="20pt" style:font-size-asian="20pt"/></style:style>
  <text:list-style style:name="L1"><text:list-level-style-bullet text:level="1" text:bullet-char="•"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="0.635cm" fo:text-indent="-0.635cm" fo:margin-left="0.635cm"/></style:list-level-properties></text:list-level-style-bullet></text:list-style>
)" + styles + R"( </office:automatic-styles>
 <office:body><office:text>
)" + body + R"( </office:text></office:body></office:document>
)";
}

} // namespace libreoffice
