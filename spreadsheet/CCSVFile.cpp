#include "spreadsheet/CCSVFile.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Utf8Scan.h"

#include <string_view>

namespace {
constexpr char kSeparator = ',';
constexpr char kQuote = '"';
}

CCSVFile::CCSVFile(const char* path, int write)
{
    if (path == nullptr)
        throw std::invalid_argument("CCSVFile: no path");
    m_file = std::fopen(files::NativePath(path).c_str(), write ? "wb" : "rb");
    if (m_file == nullptr)
        throw CCSVFileException(std::string("cannot open ") + path);
    if (!write) {
        ChooseEncoding();
        return;
    }
    // Written files are UTF-8, and say so with a byte-order mark first: spreadsheet programs
    // then read them as UTF-8 whatever their own default is.
    static constexpr char kMark[] = "\xEF\xBB\xBF";
    if (std::fwrite(kMark, 1, 3, m_file) != 3) {
        Close();
        throw CCSVFileException(std::string("cannot write ") + path);
    }
}

// Other programs often open their CSV files with a UTF-8 byte-order mark; it is no part
// of the first field. Spreadsheet programs of this desktop write UTF-8 without one, so
// well-formed UTF-8 holding multi-byte characters is read as UTF-8 too; anything else is
// code-page text. The file is read once through to tell.
void CCSVFile::ChooseEncoding()
{
    char head[3] = {};
    const size_t got = std::fread(head, 1, sizeof head, m_file);
    if (Utf8Scan::HasByteOrderMark(std::string_view(head, got))) {
        m_utf8 = true;
        return;
    }
    std::rewind(m_file);
    Utf8Scan scan;
    char buffer[16384];
    for (size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
        scan.Feed(std::string_view(buffer, n));
    m_utf8 = scan.IsUtf8();
    std::rewind(m_file);
}

CCSVFile::~CCSVFile()
{
    Close();
}

void CCSVFile::Close()
{
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
}

bool CCSVFile::ReadLine(std::string& line, std::string& ending)
{
    line.clear();
    ending.clear();
    if (m_file == nullptr)
        return false;
    int c = std::fgetc(m_file);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n' && c != '\r') {
        line.push_back(static_cast<char>(c));
        c = std::fgetc(m_file);
    }
    // The ending is built a character at a time (it starts empty): GCC 12 warns, wrongly, of
    // overlapping copies when a literal is assigned here, which stops a build with warnings as
    // errors.
    if (c == '\n') {
        ending.push_back('\n');
    } else if (c == '\r') {
        // CR LF, or a lone CR as older writers end their lines.
        ending.push_back('\r');
        const int next = std::fgetc(m_file);
        if (next == '\n')
            ending.push_back('\n');
        else if (next != EOF)
            std::ungetc(next, m_file);
    }
    // Neither line ends nor the separator and the quote occur inside a UTF-8 character, so
    // a line converts on its own.
    if (m_utf8)
        line = codepage::Utf8ToGbk(line);
    return true;
}

// A field that opens with a quote at `at` of `line`: its text up to the closing quote,
// which must stand before a separator or the end of a line. The field may go on over
// line breaks (CR LF read as LF); `line` and `at` then move on to where it
// ended. Nullopt when the quote turns out to be a stray one: another lone quote inside,
// or the end of the file first. The file position is then where it was.
std::optional<std::string> CCSVFile::ReadQuotedField(std::string& line, std::string& ending, size_t& at)
{
    const long mark = std::ftell(m_file);
    std::string text = line;
    std::string textEnding = ending;
    std::string value;
    size_t j = at + 1;
    for (;;) {
        if (j >= text.size()) {
            std::string next;
            std::string nextEnding;
            if (textEnding.empty() || !ReadLine(next, nextEnding))
                break;  // the file ends inside the quotes
            // A CR LF inside a field is one line break, given back as the LF it was written
            // from; a lone CR or LF stays as the file has it.
            if (textEnding == "\r\n")
                value.push_back('\n');
            else
                value += textEnding;
            text = std::move(next);
            textEnding = std::move(nextEnding);
            j = 0;
            continue;
        }
        if (text[j] != kQuote) {
            value.push_back(text[j++]);
            continue;
        }
        if (j + 1 < text.size() && text[j + 1] == kQuote) {
            value.push_back(kQuote);
            j += 2;
            continue;
        }
        if (j + 1 < text.size() && text[j + 1] != kSeparator)
            break;  // a quote inside the field: the opening one was not a quote at all
        line = std::move(text);
        ending = std::move(textEnding);
        at = j + 1;
        return value;
    }
    if (mark >= 0)
        std::fseek(m_file, mark, SEEK_SET);
    return std::nullopt;
}

bool CCSVFile::ReadData(CStringArray& fields)
{
    std::string line;
    std::string ending;
    if (!ReadLine(line, ending))
        return false;
    size_t k = 0;
    auto store = [&](std::string field) {
        if (k == fields.size())
            fields.emplace_back();
        fields[k++] = CString(std::move(field));
    };
    // Read as the usual readers of such files do: a field is quoted only when it opens
    // with a quote that closes before a separator or a line end; otherwise its quotes are
    // plain characters and it ends at the next separator of its line.
    size_t i = 0;
    while (!line.empty()) {
        std::optional<std::string> quoted;
        // Spaces before an opening quote are padding, as spreadsheet programs read them.
        size_t open = i;
        while (open < line.size() && line[open] == ' ')
            ++open;
        if (open < line.size() && line[open] == kQuote) {
            size_t at = open;
            quoted = ReadQuotedField(line, ending, at);
            if (quoted)
                i = at;
        }
        if (quoted) {
            store(std::move(*quoted));
        } else {
            const size_t comma = line.find(kSeparator, i);
            const size_t end = comma == std::string::npos ? line.size() : comma;
            store(line.substr(i, end - i));
            i = end;
        }
        // The separator ends this field; a field follows it only when the line goes on. A
        // separator at the line's end opens no empty last field, so a line "a,b," holds two
        // fields (a quoted empty field, "a,\"\"", is a field of its own and counts).
        if (i + 1 >= line.size())
            break;
        ++i;
    }
    fields.resize(k);
    return true;
}

bool CCSVFile::WriteData(const CStringArray& fields)
{
    if (m_file == nullptr)
        return false;
    std::string out;
    for (size_t n = 0; n < fields.size(); ++n) {
        if (n > 0)
            out.push_back(kSeparator);
        const std::string& field = fields[n].str();
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            out += field;
            continue;
        }
        out.push_back(kQuote);
        for (char c : field) {
            if (c == kQuote)
                out.push_back(kQuote);
            if (c == '\n')
                out.push_back('\r');  // each LF is stored as CR LF, like the record ends, and reads back as LF
            out.push_back(c);
        }
        out.push_back(kQuote);
    }
    out += "\r\n";
    // The separators, quotes and line ends are never part of a code-page character, so the
    // record is put together in the code page and converted whole.
    const std::string utf8 = codepage::GbkToUtf8(out);
    return std::fwrite(utf8.data(), 1, utf8.size(), m_file) == utf8.size();
}
