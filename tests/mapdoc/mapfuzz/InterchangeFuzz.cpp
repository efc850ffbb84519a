// libFuzzer target for the readers of other programs' maps. One binary, four targets,
// chosen by MAPDOC_FUZZ_TARGET:
//   freemind     FreeMind text
//   mindmanager  a topic document, and the same bytes as a whole archive file
//   mpx          MPX task records from a file
//   text         indented outline text, imported under the central topic
// Whatever arrives, the reader must neither crash nor hang, the map must stay sound, and
// the map it leaves must write and read back through the own format. A FreeMind text must
// give the same map through the import (its scanner where it reads the text) as through the
// XML library alone.
// MAPDOC_FUZZ_SEEDS names a folder that receives seed inputs made by our own writers.
#include "mapdoc/CMapDocument.h"
#include "mapdoc/FreeMindFormat.h"
#include "mapdoc/MapPlainText.h"
#include "mapdoc/MindManagerFormat.h"
#include "mapdoc/MpxFormat.h"
#include "platform/base/CodePage.h"
#include "tests/mapdoc/MapDescription.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

enum class Target { FreeMind, MindManager, Mpx, Text };
Target target = Target::FreeMind;
std::string scratchFile;

void WriteFile(const std::string& path, const std::string& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

void BuildSeedMap(CMapDocument& doc)
{
    doc.RightRoot->Title.Text = Gbk("中心");
    CTreeNode* a = doc.AppendChild(doc.RightRoot, Gbk("甲, \"引\""), 0, true, false);
    doc.AppendChild(a, "a1\nsecond line", 0, true, false);
    doc.AppendChild(doc.LeftRoot, "left & <b>", 0, true, false);
}

void MakeSeeds(const std::string& folder)
{
    CMapDocument doc;
    BuildSeedMap(doc);
    switch (target) {
    case Target::FreeMind:
        WriteFile(folder + "/ours.mm", FreeMindFormat(doc).FreeMindText());
        WriteFile(folder + "/links.mm",
                  "<map><node TEXT=\"c\" ID=\"1\"><node TEXT=\"a\" ID=\"2\" POSITION=\"left\" FOLDED=\"true\">"
                  "<arrowlink DESTINATION=\"3\" STARTINCLINATION=\"1;2;\" ENDINCLINATION=\"3;4;\"/><edge COLOR=\"#ff0000\"/>"
                  "</node><node ID=\"3\" POSITION=\"right\"><richcontent TYPE=\"NODE\"><html><body><p>rich</p></body>"
                  "</html></richcontent></node></node></map>");
        break;
    case Target::MindManager:
        WriteFile(folder + "/ours.xml", MindManagerFormat(doc).DocumentXml());
        MindManagerFormat(doc).ExportMindManager((folder + "/ours.mmap").c_str());
        break;
    case Target::Mpx:
        MpxFormat(doc).ExportMpx((folder + "/ours.mpx").c_str());
        WriteFile(folder + "/other.mpx", "MPX;x;4.0\r\n61;1;3;90\r\n70;\"Top\";1;1\r\n70;Buy 3.5\" disks;2;2\r\n");
        break;
    case Target::Text:
        WriteFile(folder + "/ours.txt", std::string(MapPlainText(doc).GetMapPlainText()));
        break;
    }
}

// A FreeMind node whose ID is empty keeps an empty code, which the own format's reader
// replaces with a fresh one: such a map reads back with other codes, and only then.
bool HoldsNodeWithoutCode(const CMapDocument& doc)
{
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot}) {
        for (CTreeNode* n = root; n; n = CTreeNode::GetNextInSubtree(n, root)) {
            if (n->Code.IsEmpty())
                return true;
        }
    }
    return false;
}

// The own format's text with every empty or fresh code ("N" and a number) shown as "*".
std::string WithFreshCodesAlike(const CString& text)
{
    std::string out(text.view());
    const std::string attribute = "Code=\"";
    for (size_t at = out.find(attribute); at != std::string::npos; at = out.find(attribute, at + 1)) {
        const size_t value = at + attribute.size();
        const size_t end = out.find('"', value);
        if (end == std::string::npos)
            break;
        const std::string_view code(out.data() + value, end - value);
        const bool fresh = code.empty() || (code.size() > 1 && code[0] == 'N' &&
                                            code.find_first_not_of("-0123456789", 1) == std::string_view::npos);
        if (fresh)
            out.replace(value, end - value, "*");
    }
    return out;
}

// The own format's text of `doc` reads back as the same text; a map with nodes without
// codes reads back once with fresh codes, and that text then reads back as itself.
bool ReadsBackWhole(const CMapDocument& doc)
{
    const CString full = doc.ExportMapXml();
    CMapDocument again;
    if (!again.LoadMapXmlText(full))
        return false;
    const CString back = again.ExportMapXml();
    if (back == full)
        return true;
    if (!HoldsNodeWithoutCode(doc) || HoldsNodeWithoutCode(again) ||
        WithFreshCodesAlike(back) != WithFreshCodesAlike(full))
        return false;
    CMapDocument third;
    return third.LoadMapXmlText(back) && third.ExportMapXml() == back;
}

void CheckRoundTrip(CMapDocument& doc)
{
    if (!ReadsBackWhole(doc))
        std::abort();
    doc.CommitChange(0);
    doc.OnUndo();
    doc.OnRedo();
    if (doc.MapToSnapshotXml().IsEmpty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* name = std::getenv("MAPDOC_FUZZ_TARGET");
    const std::string chosen = name ? name : "freemind";
    target = chosen == "mindmanager" ? Target::MindManager
             : chosen == "mpx"       ? Target::Mpx
             : chosen == "text"      ? Target::Text
                                     : Target::FreeMind;
    const char* tmp = std::getenv("TMPDIR");
    scratchFile = std::string(tmp ? tmp : "/tmp") + "/interchange-fuzz-" + std::to_string(getpid());
    if (const char* seeds = std::getenv("MAPDOC_FUZZ_SEEDS"))
        MakeSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CMapDocument doc;
    doc.CommitChange(1);
    doc.SelectedNode = doc.RightRoot;
    switch (target) {
    case Target::FreeMind: {
        const bool read = FreeMindFormat(doc).LoadFreeMindText(bytes);
        CMapDocument library;
        if (FreeMindFormat(library).ReadWithXmlLibrary(bytes) != read || DescribeMap(library) != DescribeMap(doc))
            std::abort();
        break;
    }
    case Target::MindManager:
        MindManagerFormat(doc).LoadDocumentXml(bytes);
        WriteFile(scratchFile, bytes);
        MindManagerFormat(doc).LoadMindManagerFile(scratchFile.c_str());
        break;
    case Target::Mpx:
        WriteFile(scratchFile, bytes);
        MpxFormat(doc).ImportMpx(scratchFile.c_str());
        break;
    case Target::Text:
        MapPlainText(doc).LinesToNodes(CString(bytes));
        break;
    }
    CheckRoundTrip(doc);
    return 0;
}
