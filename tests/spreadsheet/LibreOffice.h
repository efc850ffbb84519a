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

} // namespace libreoffice
