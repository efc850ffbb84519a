// libFuzzer target for the own map format readers: whatever bytes arrive as a store
// row, a map file, an undo snapshot or the copy buffer, reading them must neither crash
// nor leave the map broken, and what was read must write and read back the same.
// The map text reader must also see exactly what the general XML library sees, on every
// text both can take. MAPDOC_FUZZ_SEEDS names a folder that receives seed texts made by
// our own writers.
#include "mapdoc/MapTextSalvage.h"
#include "mapdoc/CMapDocument.h"
#include "mapdoc/MapXmlReader.h"
#include "mapdoc/XmlLimits.h"
#include "platform/base/CodePage.h"

#include <optional>
#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

namespace {

void WriteSeed(const std::string& path, const CString& text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.GetString(), 1, static_cast<size_t>(text.GetLength()), f);
        std::fclose(f);
    }
}

void MakeSeeds(const char* folder)
{
    CMapDocument doc;
    CTreeNode* a = doc.AppendChild(doc.RightRoot, Gbk("甲"), 0, true, false);
    a->Memo = std::make_unique<CMemoNode>("memo");
    a->Attachment.Shown = 1;
    a->Attachment.Id = 16;
    a->Attachment.Text = "packed";
    doc.AppendChild(a, "a1", 0, true, false);
    doc.AppendChild(doc.LeftRoot, "l", 0, true, false);
    CFloatNode* f = doc.AddFloatNode(1, 2, "free", 0);
    doc.AddImageNodeFromData(3, 4, "PNG", "PNG");
    CLinkLine& line = doc.RelationLines[static_cast<size_t>(doc.TakeLineSlot())];
    line.Start = a;
    line.End = f;
    doc.NodeArms[static_cast<size_t>(doc.TakeArmSlot())].Target = f;
    doc.Sounds[1].InUse = 1;
    const std::string base = std::string(folder) + "/";
    WriteSeed(base + "full.xml", doc.ExportMapXml());
    WriteSeed(base + "light.xml", doc.MapToSnapshotXml());
    doc.BranchToXml(a);
    WriteSeed(base + "branch.xml", doc.CopyBuffer);
}

bool Consistent(const CMapDocument& doc)
{
    size_t registered = doc.LeftNodes.size() + doc.RightNodes.size() + doc.FloatNodes.size() + doc.ImageNodes.size();
    if (registered != doc.NodeCount())
        return false;
    for (const CTreeNode* root : {doc.RightRoot, doc.LeftRoot}) {
        std::unordered_set<const CTreeNode*> seen;
        for (const CTreeNode* n = root; n; n = CTreeNode::GetNextInSubtree(n, root)) {
            if (!seen.insert(n).second || !doc.OwnsNode(n))
                return false;
        }
    }
    for (const CLinkLine& line : doc.RelationLines) {
        if ((line.Start && !doc.OwnsNode(line.Start)) || (line.End && !doc.OwnsNode(line.End)))
            return false;
    }
    for (const CNodeArm& arm : doc.NodeArms) {
        if (arm.Target && !doc.OwnsNode(arm.Target))
            return false;
    }
    return true;
}

void Dump(const TiXmlElement* e, std::string& out)
{
    for (; e; e = e->NextSiblingElement()) {
        out += "<" + std::string(e->Value());
        for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
            out += " " + std::string(a->Name()) + "=[" + a->Value() + "]";
        out += ">";
        Dump(e->FirstChildElement(), out);
        out += "</>";
    }
}

void Dump(const MapXmlReader::Element* e, std::string& out)
{
    for (; e; e = e->NextSiblingElement()) {
        out += "<" + std::string(e->Name());
        MapXmlReader::Attributes attributes(*e);
        for (std::string_view name, value; attributes.Next(name, value);)
            out += " " + std::string(name) + "=[" + std::string(value) + "]";
        out += ">";
        Dump(e->FirstChildElement(), out);
        out += "</>";
    }
}

// Both readers on the text (the library only where its recursion is safe): the same
// verdict, and the same elements and values when both take it.
void CompareWithTheLibrary(const std::string& text)
{
    if (!WithinXmlLimits(text))
        return;
    std::optional<std::string> library;
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (!doc.Error()) {
        library.emplace();
        Dump(doc.FirstChildElement(), *library);
    }
    std::optional<std::string> own;
    MapXmlReader reader;
    if (reader.Parse(text)) {
        own.emplace();
        Dump(reader.FirstChildElement(), *own);
    }
    if (library.has_value() != own.has_value() || (library && *library != *own))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* seeds = std::getenv("MAPDOC_FUZZ_SEEDS"))
        MakeSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CString text(std::string(reinterpret_cast<const char*>(data), size));
    CompareWithTheLibrary(text.str().substr(0, text.view().find('\0')));
    CMapDocument doc;
    doc.CommitChange(1);
    if (doc.LoadMapXmlText(text)) {
        const CString full = doc.ExportMapXml();
        CMapDocument again;
        if (!again.LoadMapXmlText(full) || again.ExportMapXml() != full)
            std::abort();
    }
    // What is read of a text that did not read whole always reads as a map.
    if (!doc.LoadMapXmlText(text)) {
        const MapTextSalvage salvage(text.view());
        CMapDocument salvaged;
        if (!salvaged.LoadMapXmlText(CString(salvage.Text())) || !Consistent(salvaged))
            std::abort();
    }
    doc.LoadSnapshotXmlText(text);
    doc.PasteMapXml(text);
    doc.CommitChange(0);
    doc.OnUndo();
    doc.OnRedo();
    if (!Consistent(doc))
        std::abort();
    return 0;
}
