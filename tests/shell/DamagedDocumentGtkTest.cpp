// A stored document with a zero byte in its text, opened from the library tree of the built
// program on a virtual X display with the GTK back end, edited and saved with the keys: the
// program shows the lines before the damage and says why the rest is missing, asks before the
// save replaces the stored text, and afterwards the store holds the stored text byte for byte as
// a document of its own beside the saved one.
#include "ProgramDriveTest.h"
#include "platform/base/CodePage.h"
#include "store/Database.h"
#include "store/Query.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int kDocumentId = 10000005;

std::string Line(int i)
{
    char line[32];
    std::snprintf(line, sizeof line, "Line%02d", i);
    return line;
}

// A document's RTF as the program writes it, of `lines` lines.
std::string DocumentText(int lines)
{
    std::string text = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl{\\f0\\fnil\\fcharset134 "
                       "\\'cb\\'ce\\'cc\\'e5;}}\r\n{\\colortbl ;\\red0\\green0\\blue0;}\r\n\\pard\\f0\\fs28 ";
    for (int i = 0; i < lines; ++i)
        text += Line(i) + " \\'ce\\'c4\\'b5\\'b5\\par\r\n";
    return text + "}\r\n";
}

std::string StoredText(Query& q, const std::string& where, const SqlParams& params)
{
    std::string text;
    if (q.get_result(("select stag from sinfo where " + where).c_str(), params) && q.next_row())
        text = std::string(q.column_view(0));
    q.release_result();
    return text;
}

} // namespace

using DamagedDocumentGtk = ProgramDriveTest;

TEST_F(DamagedDocumentGtk, OpenedEditedAndSavedKeepsTheStoredText)
{
    constexpr int kLines = 40;
    std::string damaged = DocumentText(kLines);
    const size_t zero = damaged.size() * 2 / 5;
    damaged[zero] = '\0';
    ASSERT_NO_FATAL_FAILURE(PrepareStore([&](Query& q) {
        ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, sname, stag, sxml, stree, slist, sconcern) "
                              "values (?, 1, ?, ?, '', 9, 1, 0)",
                              {kDocumentId, Gbk("旧文档"), damaged}));
        ASSERT_TRUE(q.execute("update zsid set zid2 = 10"));
    }));

    // The program names the zero byte; an edit (a click into the text puts the caret there,
    // typing adds a word); the save asks first.
    const std::string script = programdrive::StartFocused(dir) + programdrive::OpenDamagedLibraryItem() +
                               "xdotool mousemove 781 426 click 1\n"
                               "idle\n"
                               "xdotool type --delay 80 'added'\n"
                               "idle\n" +
                               programdrive::SaveOverDamagedText() + programdrive::End();
    EXPECT_TRUE(Drive(script, 180));

    OnStore([&](Query& q) {
        const std::string saved = StoredText(q, "sid = ?", {kDocumentId});
        const std::string kept = StoredText(q, "sname = ?", {Gbk("旧文档(原稿)")});
        EXPECT_TRUE(kept == damaged) << kept.size() << " bytes kept of " << damaged.size();
        EXPECT_EQ(q.get_int("select slist from sinfo where sname = ?", {Gbk("旧文档(原稿)")}), 1);
        EXPECT_NE(saved.find("added"), std::string::npos) << saved;
        EXPECT_EQ(saved.find('\0'), std::string::npos);
        // Every line before the zero byte is in the saved text.
        for (int i = 0; i < kLines; ++i) {
            if (damaged.find(Line(i)) < zero) {
                EXPECT_NE(saved.find(Line(i)), std::string::npos) << Line(i);
            }
        }
    });
}
