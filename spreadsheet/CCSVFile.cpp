#include "spreadsheet/CCSVFile.h"

#include "platform/base/FileSystem.h"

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

bool CCSVFile::ReadLine(std::string& line)
{
    line.clear();
    if (m_file == nullptr)
        return false;
    int c = std::fgetc(m_file);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n') {
        line.push_back(static_cast<char>(c));
        c = std::fgetc(m_file);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

bool CCSVFile::ReadData(CStringArray& fields)
{
    std::string line;
    if (!ReadLine(line))
        return false;
    size_t k = 0;
    size_t i = 0;
    auto store = [&](std::string field) {
        if (k == fields.size())
            fields.emplace_back();
        fields[k++] = CString(std::move(field));
    };
    while (i < line.size()) {
        std::string field;
        if (line[i] == kQuote) {
            ++i;
            for (;;) {
                if (i >= line.size()) {
                    // A quoted field goes on over the line break, when another line follows.
                    std::string next;
                    if (!ReadLine(next))
                        break;
                    field.push_back('\n');
                    line = std::move(next);
                    i = 0;
                    continue;
                }
                if (line[i] == kQuote) {
                    if (i + 1 < line.size() && line[i + 1] == kQuote) {
                        field.push_back(kQuote);
                        i += 2;
                        continue;
                    }
                    ++i;  // the closing quote
                    if (i < line.size())
                        ++i;  // one character after it, normally the separator
                    break;
                }
                field.push_back(line[i++]);
            }
        } else {
            const size_t comma = line.find(kSeparator, i);
            if (comma == std::string::npos) {
                field = line.substr(i);
                i = line.size();
            } else {
                field = line.substr(i, comma - i);
                i = comma + 1;
            }
        }
        store(std::move(field));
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
            if (c == '\n' && (out.empty() || out.back() != '\r'))
                out.push_back('\r');  // line breaks are stored as CR LF, like the record ends
            out.push_back(c);
        }
        out.push_back(kQuote);
    }
    out += "\r\n";
    return std::fwrite(out.data(), 1, out.size(), m_file) == out.size();
}
