// No statement of the pages is put together from values: every text literal of the pages'
// sources that reads as a statement must hold neither a printf conversion nor a quote that
// opens or closes a value spliced in beside it. Values travel as bound parameters.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Literal {
    std::string text;
    int line = 0;
};

// The string literals of C++ source text, comments and character literals skipped.
std::vector<Literal> LiteralsOf(const std::string& source)
{
    std::vector<Literal> literals;
    int line = 1;
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '\n') {
            ++line;
        } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            while (i < source.size() && source[i] != '\n')
                ++i;
            --i;
        } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
            for (i += 2; i + 1 < source.size() && !(source[i] == '*' && source[i + 1] == '/'); ++i)
                line += source[i] == '\n';
            ++i;
        } else if (c == '\'') {
            for (++i; i < source.size() && source[i] != '\''; ++i)
                i += source[i] == '\\';
        } else if (c == '"') {
            Literal literal{{}, line};
            for (++i; i < source.size() && source[i] != '"'; ++i) {
                if (source[i] == '\\' && i + 1 < source.size())
                    literal.text += source[i++];
                literal.text += source[i];
            }
            literals.push_back(literal);
        }
    }
    return literals;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool ReadsAsStatement(const std::string& text)
{
    return (Has(text, "select ") && Has(text, " from ")) || Has(text, "insert into") || Has(text, "delete from") ||
           Has(text, "replace into") || (Has(text, "update ") && Has(text, " set ")) || Has(text, "where ");
}

// A printf conversion: "%", flags, width, precision, a length and a conversion letter.
bool HasConversion(const std::string& text)
{
    for (size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i + 1)) {
        size_t j = i + 1;
        while (j < text.size() && std::strchr("-+ #0123456789.", text[j]))
            ++j;
        while (j < text.size() && std::strchr("hlzI64", text[j]))
            ++j;
        if (j < text.size() && std::strchr("dsuixXfgc", text[j]) && j > i)
            return true;
    }
    return false;
}

std::string TrimRight(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// A quote at the end after "=", "<", ">", "(", "," or "like": a value is appended next.
bool OpensQuote(const std::string& text)
{
    if (text.empty() || text.back() != '\'')
        return false;
    const std::string before = TrimRight(text.substr(0, text.size() - 1));
    return !before.empty() && (std::strchr("=<>(,", before.back()) || before.ends_with("like"));
}

// A quote at the start followed by nothing, ")", "," or the next clause: a value came before.
bool ClosesQuote(const std::string& text)
{
    if (text.empty() || text.front() != '\'')
        return false;
    std::string after = text.substr(1);
    after.erase(0, after.find_first_not_of(' '));
    if (after.empty() || after.front() == ')' || after.front() == ',')
        return true;
    for (const char* clause : {"and ", "or ", "limit ", "order ", "group "})
        if (after.starts_with(clause))
            return true;
    return false;
}

// What in a literal shows that a value is spliced into a statement; empty when nothing does.
std::string SplicedValue(const std::string& literal)
{
    const std::string text = Lower(literal);
    if (ClosesQuote(text))
        return "a quote closing a spliced value";
    if (!ReadsAsStatement(text))
        return {};
    if (HasConversion(text))
        return "a printf conversion";
    if (OpensQuote(text))
        return "a quote opening a spliced value";
    return {};
}

TEST(StatementText, TheCheckFindsSplicedValuesAndLetsBoundOnesPass)
{
    const struct {
        const char* literal;
        bool spliced;
    } cases[] = {
        {"select sid from sinfo where sname = '%s'", true},
        {"delete from sinfo where sid = %d", true},
        {"update ainit set apass = '", true},
        {"select * from snode where snodeid like '", true},
        {"'", true},
        {"' and stree = 9", true},
        {"select sid from sinfo where sname = ?", false},
        {"insert into scond(sid, srow, scol, svalue) values (?, ?, ?, ?)", false},
        {"select sdate, sname from sinfo where stree = 9 and sdate >= '20110101'", false},
        {"%04d-%02d-%02d %02d:%02d:%02d", false},
        {"it's 50%", false},
        {" where stree = 9 and slist = 0 and sconcern = 1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!SplicedValue(c.literal).empty(), c.spliced) << c.literal;
    // Literals are read as the compiler reads them.
    const auto found = LiteralsOf("// \"not 'me\"\nconst char* a = \"x\\\"y\"; char q = '\"'; /* \"no\" */ f(\"z\");");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].text, "x\\\"y");
    EXPECT_EQ(found[0].line, 2);
    EXPECT_EQ(found[1].text, "z");
}

TEST(StatementText, NoStatementOfThePagesIsBuiltFromValues)
{
    const std::filesystem::path folder = std::filesystem::path(BRELLIX_SOURCE_DIR) / "pages";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto extension = entry.path().extension();
        if (extension != ".cpp" && extension != ".h")
            continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        for (const Literal& literal : LiteralsOf(text.str())) {
            const std::string problem = SplicedValue(literal.text);
            EXPECT_TRUE(problem.empty()) << entry.path().filename().string() << ":" << literal.line << ": " << problem
                                         << " in \"" << literal.text << "\"";
        }
    }
    EXPECT_GT(files, 40);
}

} // namespace
