/*
 * Checks the text-file reader, the writer and the whole-file wrapper by writing raw bytes into a
 * scratch folder and comparing what comes back. The reading tests feed bytes with or without a
 * byte order mark, then compare both the lines and the encoding the reader reports. The writing
 * tests compare the exact bytes each encoding produces, and they read long lines back through the
 * reader. The whole-file tests cover the separator used when reading, the error messages, and the
 * file-name chooser that an empty name falls back to. That chooser is a static setting, so the
 * test that installs it sets it back to null before it ends.
 */
#include "mapdoc/TextFile.h"
#include "mapdoc/TextFileRead.h"
#include "mapdoc/TextFileWrite.h"

#include "ToolRunner.h"

#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

std::string scratch(const std::string& name)
{
    return ScratchFolder("textfile") + "/" + name;
}

// Reads until ReadLine returns false. The cap of 100000 lines ends the loop if a reader never
// reaches its end, so a broken case fails with a mismatch instead of hanging. The encoding is
// fetched after the loop.
std::vector<std::string> readLines(const std::string& path, CTextFileBase::TEXTENCODING* encoding = nullptr)
{
    CTextFileRead reader{CString(path)};
    std::vector<std::string> lines;
    CString line;
    while (reader.ReadLine(line)) {
        lines.push_back(line.str());
        if (lines.size() > 100000)
            break;
    }
    if (encoding)
        *encoding = reader.GetEncoding();
    return lines;
}

struct ReadCase {
    const char* what;
    std::string bytes;
    CTextFileBase::TEXTENCODING encoding;
    std::vector<std::string> lines;
};

TEST(TextFileRead, ByteOrderMarksAndLineEnds)
{
    const std::string zhong = "\xD6\xD0";  // U+4E2D in the code page
    // The mark alone decides the encoding. Without a mark, the bytes stay as code page text,
    // reported as ASCII. UTF-8 and UTF-16 text comes back converted to code page bytes, so U+4E2D
    // becomes D6 D0. An empty file still gives one empty line, and so does a line end at the very
    // end.
    const std::vector<ReadCase> cases = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" "A\r\nB", CTextFileBase::UTF_8, {"A", "B"}},
        {"EF BB without BF is code page", "\xEF\xBB" "A", CTextFileBase::ASCII, {"\xEF\xBB" "A"}},
        {"UTF-16 LE", std::string("\xFF\xFE" "A\0\r\0\n\0\r\0\n\0", 12), CTextFileBase::UNI16_LE, {"A", "", ""}},
        {"UTF-16 BE", std::string("\xFE\xFF\0A\0\r\0\n\0B", 10), CTextFileBase::UNI16_BE, {"A", "B"}},
        {"UTF-16 LE Chinese", std::string("\xFF\xFE\x2D\x4E", 4), CTextFileBase::UNI16_LE, {zhong}},
        {"UTF-8 Chinese", "\xEF\xBB\xBF\xE4\xB8\xAD", CTextFileBase::UTF_8, {zhong}},
        {"code page kept as bytes", zhong + "\n" + zhong, CTextFileBase::ASCII, {zhong, zhong}},
        {"CR, LF and CR LF each end one line", "a\rb\nc\r\nd", CTextFileBase::ASCII, {"a", "b", "c", "d"}},
        {"LF CR is two line ends", "a\n\rb", CTextFileBase::ASCII, {"a", "", "b"}},
        {"line end at the end gives an empty line", "a\n", CTextFileBase::ASCII, {"a", ""}},
        {"one byte", "x", CTextFileBase::ASCII, {"x"}},
        {"empty file", "", CTextFileBase::ASCII, {""}},
        {"mark only", "\xEF\xBB\xBF", CTextFileBase::UTF_8, {""}},
        {"four leading ones give the replacement", "\xEF\xBB\xBF" "a\xF0" "b", CTextFileBase::UTF_8, {"a?b"}},
        {"UTF-8 cut in the middle at the end", "\xEF\xBB\xBF" "a\xE4", CTextFileBase::UTF_8, {"a"}},
        {"odd UTF-16 length", std::string("\xFF\xFE" "A\0B", 5), CTextFileBase::UNI16_LE, {"A"}},
    };
    int serial = 0;
    for (const ReadCase& c : cases) {
        // Each case writes its own numbered file, so no case can read bytes left behind by an
        // earlier one.
        const std::string path = scratch("read" + std::to_string(++serial) + ".txt");
        WriteFileBytes(path, c.bytes);
        CTextFileBase::TEXTENCODING encoding = CTextFileBase::ASCII;
        EXPECT_EQ(readLines(path, &encoding), c.lines) << c.what;
        EXPECT_EQ(encoding, c.encoding) << c.what;
    }
}

TEST(TextFileRead, ReplacementByteAndLostDataFlag)
{
    const std::string path = scratch("lost.txt");
    WriteFileBytes(path, "\xEF\xBB\xBF" "a\xE0\xB8\x81" "b\nc");  // U+0E01 is not in the code page
    CTextFileRead reader{CString(path)};
    reader.SetUnknownChar('#');
    CString line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "a#b");
    EXPECT_TRUE(reader.IsDataLost());
    // The lost-data flag stays raised until it is reset. The clean line "c" then reads false only
    // because of this reset.
    reader.ResetDataLostFlag();
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "c");
    EXPECT_FALSE(reader.IsDataLost());
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_TRUE(reader.Eof());
}

TEST(TextFileRead, MissingFileStartsAtTheEnd)
{
    // Neither a missing file nor a folder can be opened. ReadLine then returns false at once and
    // empties the line it was given, which held "old".
    for (const std::string& path : {scratch("does-not-exist.txt"), ScratchFolder("textfile")}) {
        CTextFileRead reader{CString(path)};
        CString line = "old";
        EXPECT_FALSE(reader.IsOpen()) << path;
        EXPECT_FALSE(reader.ReadLine(line)) << path;
        EXPECT_TRUE(line.IsEmpty()) << path;
    }
}

struct WriteCase {
    CTextFileBase::TEXTENCODING encoding;
    std::string bytes;  // of writing "A", a line end, and U+4E2D
};

TEST(TextFileWrite, MarksAndLineEndsOfEachEncoding)
{
    // ASCII writes the code page bytes unchanged and ends lines with CR LF. UTF-16 writes a mark,
    // then turns each code page pair into one 16-bit unit in the stated byte order, so D6 D0
    // becomes 4E 2D or 2D 4E. UTF-8 writes its three-byte mark first.
    const std::vector<WriteCase> cases = {
        {CTextFileBase::ASCII, "A\r\n\xD6\xD0"},
        {CTextFileBase::UNI16_BE, std::string("\xFE\xFF\0A\0\r\0\n\x4E\x2D", 10)},
        {CTextFileBase::UNI16_LE, std::string("\xFF\xFE" "A\0\r\0\n\0\x2D\x4E", 10)},
        {CTextFileBase::UTF_8, "\xEF\xBB\xBF" "A\r\n\xE4\xB8\xAD"},
    };
    for (const WriteCase& c : cases) {
        // The number of the encoding's enum value keeps each encoding's file apart.
        const std::string path = scratch("write" + std::to_string(c.encoding) + ".txt");
        {
            CTextFileWrite writer{CString(path), c.encoding};
            ASSERT_TRUE(writer.IsOpen());
            writer << "A";
            writer.WriteEndOfLine();
            writer.Write("\xD6\xD0");
        }
        EXPECT_EQ(ReadFileBytes(path), c.bytes) << c.encoding;
    }
}

// Lines longer than the buffer, and line ends falling on every side of a buffer boundary,
// come back whole in every encoding.
TEST(TextFileWrite, LongLinesRoundTripAcrossBufferBoundaries)
{
    const std::string chinese = "\xD6\xD0\xB9\xFA";
    std::vector<std::string> lines = {std::string(5000, 'x'), "", chinese};
    // Lengths from 1019 to 1025, and 2047 and 2048, move the line end one byte at a time across
    // the 1024 and 2048 marks.
    for (int length : {1019, 1020, 1021, 1022, 1023, 1024, 1025, 2047, 2048})
        lines.push_back(std::string(static_cast<size_t>(length), 'a' + length % 26));
    std::string mixed;
    for (int i = 0; i < 700; ++i)
        mixed += (i % 3 == 0) ? chinese : std::string("b");
    lines.push_back(mixed);

    for (auto encoding : {CTextFileBase::ASCII, CTextFileBase::UNI16_BE, CTextFileBase::UNI16_LE, CTextFileBase::UTF_8}) {
        const std::string path = scratch("long" + std::to_string(encoding) + ".txt");
        {
            CTextFileWrite writer{CString(path), encoding};
            for (size_t i = 0; i < lines.size(); ++i) {
                writer << lines[i].c_str();
                // No line end follows the last line. A trailing one would read back as an extra
                // empty line, as the read cases show.
                if (i + 1 < lines.size())
                    writer.WriteEndOfLine();
            }
            // Close is called before the destructor so that Failed can also report errors from
            // writing out whatever was still pending.
            writer.Close();
            EXPECT_FALSE(writer.Failed());
        }
        EXPECT_EQ(readLines(path), lines) << encoding;
    }
}

TEST(TextFileWrite, FailedCreationWritesNothingAndKeepsTheOldFile)
{
    // The folder does not exist, so creation fails. Writing and closing are still called
    // afterwards on the writer that failed to open.
    CTextFileWrite bad(CString(scratch("no-such-folder/x.txt")), CTextFileBase::UTF_8);
    EXPECT_FALSE(bad.IsOpen());
    EXPECT_TRUE(bad.Failed());
    bad << "text";
    bad.Close();

    // Until Close, the old file stays as it was; afterwards it is replaced whole, keeping
    // its permissions.
    const std::string path = scratch("replace.txt");
    WriteFileBytes(path, "old");
    ::chmod(path.c_str(), 0600);
    {
        CTextFileWrite writer{CString(path), CTextFileBase::ASCII};
        writer << "new";
        EXPECT_EQ(ReadFileBytes(path), "old");
    }
    EXPECT_EQ(ReadFileBytes(path), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(TextFile, ReadWithSeparatorAndWriteUnchanged)
{
    const std::string path = scratch("whole.txt");
    WriteFileBytes(path, "one\ntwo\r\nthree");
    // The second argument is the line separator. When reading, each line end becomes "\r\n", and
    // one is appended after the last line as well. WriteTextFile leaves the text's own "\n"
    // exactly as it is.
    CTextFile file(CString("txt"), CString("\r\n"));
    CString name(path);
    CString text;
    ASSERT_TRUE(file.ReadTextFile(name, text));
    EXPECT_EQ(text, "one\r\ntwo\r\nthree\r\n");
    EXPECT_TRUE(file.GetErrorMessage().IsEmpty());

    const std::string out = scratch("whole-out.txt");
    CString outName(out);
    ASSERT_TRUE(file.WriteTextFile(outName, CString("\xD6\xD0\nx")));
    EXPECT_EQ(ReadFileBytes(out), "\xD6\xD0\nx");
}

TEST(TextFile, FailuresLeaveAMessage)
{
    CTextFile file(CString("txt"), CString("\n"));
    CString missing(scratch("missing.txt"));
    CString text = "old";
    EXPECT_FALSE(file.ReadTextFile(missing, text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(file.GetErrorMessage().IsEmpty());
    // The stored error message is no longer than 256 characters.
    EXPECT_LE(file.GetErrorMessage().GetLength(), 256);

    CString bad(scratch("no-such-folder/x.txt"));
    EXPECT_FALSE(file.WriteTextFile(bad, CString("x")));
    EXPECT_FALSE(file.GetErrorMessage().IsEmpty());

    // No name and no dialog: cancelled.
    CString empty;
    EXPECT_FALSE(file.ReadTextFile(empty, text));
}

TEST(TextFile, EmptyNameAsksTheChooser)
{
    const std::string path = scratch("chosen.txt");
    WriteFileBytes(path, "a");
    CString filterSeen;
    // The chooser agrees only when opening, that is when save is false. The read therefore goes
    // ahead with the chosen path, while the write below is refused. The filter it is shown is
    // built from the "txt" extension.
    CTextFile::SetFileNameChooser([&](bool save, const CString& filter, const CString&, CString& name) {
        filterSeen = filter;
        name = CString(path);
        return !save;
    });
    CTextFile file(CString("txt"), CString("\n"));
    CString name;
    CString text;
    EXPECT_TRUE(file.ReadTextFile(name, text));
    EXPECT_EQ(name, CString(path));
    EXPECT_EQ(filterSeen, "txt-files (*.txt)|*.txt|All Files (*.*)|*.*||");
    CString other;
    EXPECT_FALSE(file.WriteTextFile(other, CString("x")));
    // Set back to null so that later tests have no chooser.
    CTextFile::SetFileNameChooser(nullptr);
}

} // namespace
