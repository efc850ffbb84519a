// Files whose names hold characters the code page lacks ("Übersicht.mm"): a path as the
// system hands it over (a file dialog's answer, a dropped file) reaches the file calls
// intact, so such maps open, save in every format and read back, in folders named the
// same way, and the autosave file lands in such a data folder.
#include "InterchangeSupport.h"
#include "MapFixtures.h"
#include "mapdoc/FreeMindFormat.h"
#include "mapdoc/MapPlainText.h"
#include "mapdoc/MindManagerFormat.h"
#include "mapdoc/MpxFormat.h"
#include "mapdoc/TextFile.h"
#include "platform/base/FileSystem.h"
#include "tests/mapdoc/AutosaveWait.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The program's code-page form of a path the system handed over, as the dialogs make it.
CString FromSystem(const std::string& native) { return CString(files::FromNativePath(native)); }

std::vector<std::string> Titles(const CTreeNode* root)
{
    std::vector<std::string> titles;
    for (const CTreeNode* n = root; n; n = CTreeNode::GetNextInSubtree(n, root))
        titles.push_back(U8(n->Title.Text));
    return titles;
}

} // namespace

TEST(MapFileNames, AMapNamedOutsideTheCodePageOpens)
{
    const std::string native = BRELLIX_FIXTURES_DIR "/freemind/\xC3\x9C" "bersicht.mm";  // "Übersicht.mm"
    ASSERT_TRUE(std::filesystem::exists(native));
    const CString path = FromSystem(native);
    // The code page has no "Ü": the program's own form of the name cannot hold it.
    EXPECT_NE(path.view().find("?bersicht.mm"), std::string_view::npos);

    CMapDocument doc;
    ASSERT_TRUE(FreeMindFormat(doc).LoadFreeMindFile(path));
    EXPECT_EQ(Titles(doc.RightRoot), (std::vector<std::string>{"项目概览", "计划", "Q1 & Q2", "预算"}));
    EXPECT_EQ(Titles(doc.LeftRoot), (std::vector<std::string>{"项目概览", "风险", "Zeitplan"}));
    int lines = 0;
    for (const CLinkLine& line : doc.RelationLines)
        lines += line.InUse;
    EXPECT_EQ(lines, 1);
}

TEST(MapFileNames, EveryFormatSavesAndReadsBackUnderSuchNames)
{
    CMapDocument source;
    ASSERT_TRUE(FreeMindFormat(source).LoadFreeMindFile(
        FromSystem(BRELLIX_FIXTURES_DIR "/freemind/\xC3\x9C" "bersicht.mm")));
    // A folder named outside the code page too, as a user's home may be.
    const std::string folder = FreshFolder("names") + "/J\xC3\xB6rg \xC3\x84rger";
    ASSERT_TRUE(std::filesystem::create_directories(folder));

    struct Format {
        const char* extension;
        bool (*save)(CMapDocument&, const CString&);
        bool (*load)(CMapDocument&, const CString&);
    } formats[] = {
        {".mm", [](CMapDocument& d, const CString& p) { return FreeMindFormat(d).ExportFreeMind(p); },
         [](CMapDocument& d, const CString& p) { return FreeMindFormat(d).LoadFreeMindFile(p); }},
        {".mmap", [](CMapDocument& d, const CString& p) { return MindManagerFormat(d).ExportMindManager(p); },
         [](CMapDocument& d, const CString& p) { return MindManagerFormat(d).LoadMindManagerFile(p); }},
        {".tmap", [](CMapDocument& d, const CString& p) { return d.ExportTmapFile(p); },
         [](CMapDocument& d, const CString& p) { return d.LoadMapXmlFile(p); }},
        {".mpx", [](CMapDocument& d, const CString& p) { return MpxFormat(d).ExportMpx(p); },
         [](CMapDocument& d, const CString& p) { return MpxFormat(d).ImportMpx(p); }},
    };
    for (const Format& format : formats) {
        const std::string native = folder + "/\xC3\x9C" "bersicht-2" + format.extension;
        const CString path = FromSystem(native);
        ASSERT_TRUE(format.save(source, path)) << format.extension;
        // Written under the name the user chose, and under no other.
        EXPECT_TRUE(std::filesystem::exists(native)) << format.extension;
        EXPECT_FALSE(std::filesystem::exists(folder + "/?bersicht-2" + format.extension)) << format.extension;

        CMapDocument back;
        ASSERT_TRUE(format.load(back, path)) << format.extension;
        // Every title arrives; the two other programs' formats put the whole tree on one side.
        std::vector<std::string> titles = Titles(back.RightRoot);
        for (const std::string& title : Titles(back.LeftRoot))
            if (title != "项目概览")
                titles.push_back(title);
        std::vector<std::string> expected{"项目概览", "计划", "Q1 & Q2", "预算", "风险", "Zeitplan"};
        std::sort(titles.begin(), titles.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(titles, expected) << format.extension;
    }

    // The outline text: written, then read back as the text import reads it.
    const std::string text = folder + "/\xC3\x9C" "bersicht-2.txt";
    ASSERT_TRUE(MapPlainText(source).ExportText(FromSystem(text)));
    ASSERT_TRUE(std::filesystem::exists(text));
    CString read;
    CString name = FromSystem(text);
    ASSERT_TRUE(CTextFile().ReadTextFile(name, read));
    EXPECT_NE(U8(read).find("Zeitplan"), std::string::npos);
}

TEST(MapFileNames, TheAutosaveFileLandsInADataFolderNamedOutsideTheCodePage)
{
    const std::string folder = FreshFolder("names-data") + "/Daten \xC3\x9C";
    CMapDocument doc;
    doc.SetDataFolder(FromSystem(folder));
    doc.AppendChild(doc.RightRoot, "x", 0, true, false);
    doc.CommitChange(1);
    ASSERT_TRUE(WaitForAutosave(doc));
    ASSERT_TRUE(std::filesystem::exists(folder));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.path().extension() == ".txx";
    EXPECT_EQ(files, 1);
    doc.OnNcDestroy();
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}
