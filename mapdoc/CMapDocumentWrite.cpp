// The own XML writers: the full form (store, template, map file), the light form (undo
// snapshots, autosave file) and the branch and node copies (copy buffer).
#include "mapdoc/CMapDocument.h"

#include "mapdoc/AttachmentPacking.h"
#include "mapdoc/MapText.h"
#include "platform/base/FileSystem.h"

#include <tinyxml.h>

namespace {

enum class Form { Full, Light, Copy };

void SetText(TiXmlElement* e, const char* name, const CString& value) { e->SetAttribute(name, value.GetString()); }
void SetBool(TiXmlElement* e, const char* name, int value) { e->SetAttribute(name, value ? "1" : "0"); }
void SetColor(TiXmlElement* e, const char* name, COLORREF value) { e->SetAttribute(name, ColorToHex(value).GetString()); }

TiXmlElement* AddElement(TiXmlNode* parent, const char* name)
{
    // The document owns every node linked into it.
    return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

void AddDeclaration(TiXmlDocument& doc) { doc.LinkEndChild(new TiXmlDeclaration("1.0", "GB2312", "")); }

CString Print(const TiXmlDocument& doc, const char* indent, const char* lineBreak)
{
    TiXmlPrinter printer;
    printer.SetIndent(indent);
    printer.SetLineBreak(lineBreak);
    doc.Accept(&printer);
    return CString(std::string(printer.Str()));
}

} // namespace

namespace {

struct NodeWriter {
    CMapHost* host;
    Form form;

    // Writes one Node element's attributes in the fixed order. `direct` is the value of
    // the Direct attribute (the side of the tree for whole maps, the field for copies).
    void Attributes(TiXmlElement* e, const CTreeNode* node, int direct) const
    {
        if (node->Memo) {
            SetText(e, "Memo", node->Memo->Text);
            SetBool(e, "Show", node->Memo->Show);
        }
        SetText(e, "Name", CTreeNode::GetText(node));
        SetText(e, "Code", node->Code);
        e->SetAttribute("Hgap", node->Hgap);
        e->SetAttribute("Vshift", node->Vshift);
        e->SetAttribute("Type", node->Type);
        SetColor(e, "Color", node->Color);
        SetColor(e, "Edge", node->Edge);
        SetColor(e, "Border", node->Border);
        SetBool(e, "Open", node->Open);
        SetBool(e, "Conn", node->Conn);
        SetBool(e, "Round", node->Round);
        e->SetAttribute("Size", node->Size);
        e->SetAttribute("Password", node->Password);
        SetBool(e, "Blink", node->Blink);
        SetText(e, "Font", node->Font);
        SetBool(e, "Direct", direct);
        const int unit = CBasicNode::GetUnit(node);
        e->SetAttribute("Unit", unit);
        if (unit & 2) {
            e->SetAttribute("Icon", node->Symbol.Id);
            if (form == Form::Full && node->Symbol.Id > 1024)
                e->SetAttribute("ImageBin", BytesToHexText(host->GetSymbolIcon(node->Symbol.Id)));
        }
        if (unit & (4 | 8 | 16 | 32 | 64)) {
            if (node->Attachment.Id == 16) {
                auto archive = PackAttachment(node->Attachment.Text.view());
                e->SetAttribute("Tach", archive ? BytesToHexText(*archive) : std::string());
            } else {
                SetText(e, "Tach", node->Attachment.Text);
            }
        }
    }

    // The node and its subtree, nested by depth below `parent`, in pre-order.
    void Tree(TiXmlElement* parent, const CTreeNode* top, int wholeMapSide) const
    {
        std::vector<std::pair<const CTreeNode*, TiXmlElement*>> stack{{top, parent}};
        std::vector<const CTreeNode*> children;
        while (!stack.empty()) {
            auto [node, under] = stack.back();
            stack.pop_back();
            TiXmlElement* e = AddElement(under, "Node");
            Attributes(e, node, wholeMapSide >= 0 ? wholeMapSide : node->Direct);
            children.clear();
            for (const CTreeNode* c = node->FirstChild; c; c = c->NextSibling)
                children.push_back(c);
            for (auto c = children.rbegin(); c != children.rend(); ++c)
                stack.emplace_back(*c, e);
        }
    }
};

// Relation lines in slot order; a line without both ends is left out.
void WriteLinks(TiXmlElement* map, const std::deque<CLinkLine>& lines)
{
    TiXmlElement* links = AddElement(map, "LinkSet");
    for (const CLinkLine& line : lines) {
        if (!line.InUse || !line.Start || !line.End)
            continue;
        TiXmlElement* e = AddElement(links, "Link");
        SetText(e, "Start", line.Start->Code);
        SetText(e, "End", line.End->Code);
        e->SetAttribute("SGap", line.SGap);
        e->SetAttribute("SSht", line.SSht);
        e->SetAttribute("EGap", line.EGap);
        e->SetAttribute("ESht", line.ESht);
        SetColor(e, "Color", line.Color);
        SetText(e, "Text", line.Text);
        e->SetAttribute("Type", line.Type);
        SetText(e, "Font", line.Font);
        e->SetAttribute("Size", line.Size);
        e->SetAttribute("LineType", line.LineType);
        SetColor(e, "LineColor", line.LineColor);
    }
}

} // namespace

// ---- sets -----------------------------------------------------------------------------

void CMapDocument::WriteNodeSetFull(TiXmlElement* map) const
{
    NodeWriter writer{m_host, Form::Full};
    TiXmlElement* nodes = AddElement(map, "NodeSet");
    writer.Tree(nodes, RightRoot, 1);
    writer.Tree(nodes, LeftRoot, 0);

    WriteLinks(map, RelationLines);

    TiXmlElement* curves = AddElement(map, "CurvSet");
    for (const CNodeArm& arm : NodeArms) {
        if (!arm.InUse || !arm.Target)
            continue;
        TiXmlElement* e = AddElement(curves, "Curv");
        SetText(e, "CvTo", arm.Target->Code);
        SetText(e, "Text", arm.Text);
        SetText(e, "Color", BuildLineStyleCodes(arm.Text, 0));
    }

    TiXmlElement* floats = AddElement(map, "FloatSet");
    for (const auto& entry : FloatNodes) {
        const auto* node = static_cast<const CFloatNode*>(entry.Node);
        TiXmlElement* e = AddElement(floats, "Float");
        SetText(e, "Text", node->Title.Text);
        SetText(e, "Code", node->Code);
        e->SetAttribute("XRef", node->XRef);
        e->SetAttribute("YRef", node->YRef);
        SetText(e, "Font", node->Font);
        e->SetAttribute("Size", node->Size);
        SetColor(e, "Color", node->Color);
        SetColor(e, "BorderColor", node->Border);
        e->SetAttribute("BorderType", node->BorderType);
    }

    TiXmlElement* images = AddElement(map, "ImageSet");
    for (const auto& entry : ImageNodes) {
        const auto* node = static_cast<const CImageNode*>(entry.Node);
        TiXmlElement* e = AddElement(images, "Image");
        // The picture keeps the bytes it came with; a node that lost its type name
        // still names the format its bytes are in.
        SetText(e, "Type", node->ImageType.IsEmpty() && !node->Image.IsEmpty() ? node->Image.Type : node->ImageType);
        e->SetAttribute("XRef", node->XRef);
        e->SetAttribute("YRef", node->YRef);
        SetColor(e, "BorderColor", node->Border);
        e->SetAttribute("BorderType", node->BorderType);
        e->SetAttribute("XBin", BytesToHexText(node->Image.Bytes));
    }

    AddElement(AddElement(map, "Digest1"), "Digest")->SetAttribute("Text", Digest1.GetString());
    AddElement(AddElement(map, "Digest2"), "Digest")->SetAttribute("Text", Digest2.GetString());

    TiXmlElement* sounds = AddElement(map, "SoundSet");
    for (size_t i = 0; i < Sounds.size(); ++i) {
        if (!Sounds[i].InUse)
            continue;
        TiXmlElement* e = AddElement(sounds, "Sound");
        e->SetAttribute("SID", static_cast<int>(i));
        SetText(e, "SBIN", Sounds[i].Data);
    }
}

void CMapDocument::WriteNodeSet(TiXmlElement* map) const
{
    NodeWriter writer{m_host, Form::Light};
    TiXmlElement* nodes = AddElement(map, "NodeSet");
    writer.Tree(nodes, RightRoot, 1);
    writer.Tree(nodes, LeftRoot, 0);

    WriteLinks(map, RelationLines);

    TiXmlElement* floats = AddElement(map, "FloatSet");
    for (const auto& entry : FloatNodes) {
        const auto* node = static_cast<const CFloatNode*>(entry.Node);
        TiXmlElement* e = AddElement(floats, "Float");
        SetText(e, "Text", node->Title.Text);
        e->SetAttribute("XRef", node->XRef);
        e->SetAttribute("YRef", node->YRef);
        SetText(e, "Code", node->Code);
        SetText(e, "Font", node->Font);
        e->SetAttribute("Size", node->Size);
        SetColor(e, "Color", node->Color);
        SetColor(e, "BorderColor", node->Border);
        e->SetAttribute("BorderType", node->BorderType);
    }

    TiXmlElement* images = AddElement(map, "ImageSet");
    for (const auto& entry : ImageNodes) {
        const auto* node = static_cast<const CImageNode*>(entry.Node);
        TiXmlElement* e = AddElement(images, "Image");
        SetText(e, "Type", node->ImageType);
        e->SetAttribute("XRef", node->XRef);
        e->SetAttribute("YRef", node->YRef);
        SetColor(e, "BorderColor", node->Border);
        e->SetAttribute("BorderType", node->BorderType);
        e->SetAttribute("PBin", node->PoolSlot);
    }
}

void CMapDocument::WriteNodeElement(TiXmlElement* parent, const CTreeNode* top) const
{
    TiXmlElement* nodes = AddElement(parent, "NodeSet");
    if (top)
        NodeWriter{m_host, Form::Copy}.Tree(nodes, top, -1);
}

void CMapDocument::WriteSingleNodeElement(TiXmlElement* parent, const CTreeNode* node) const
{
    TiXmlElement* nodes = AddElement(parent, "NodeSet");
    if (node)
        NodeWriter{m_host, Form::Copy}.Attributes(AddElement(nodes, "Node"), node, node->Direct);
}

// ---- documents ------------------------------------------------------------------------

namespace {

TiXmlElement* AddMap(TiXmlDocument& doc, const CMapDocument& map, bool stateOnly)
{
    TiXmlElement* e = AddElement(&doc, "Map");
    e->SetAttribute("State", map.State);
    if (!stateOnly) {
        SetText(e, "MTime", map.MTime);
        SetText(e, "MAddr", map.MAddr);
        SetText(e, "MMemo", map.MMemo);
    }
    return e;
}

} // namespace

CString CMapDocument::MapToSnapshotXml() const
{
    TiXmlDocument doc;
    AddDeclaration(doc);
    WriteNodeSet(AddMap(doc, *this, false));
    return Print(doc, "\t", "\n");
}

CString CMapDocument::ExportMapXml() const
{
    TiXmlDocument doc;
    AddDeclaration(doc);
    WriteNodeSetFull(AddMap(doc, *this, false));
    return Print(doc, "\t", "\n");
}

bool CMapDocument::ExportTmapFile(const CString& path) const
{
    TiXmlDocument doc;
    AddDeclaration(doc);
    WriteNodeSetFull(AddMap(doc, *this, false));
    // Map files are written as their first program wrote them: four spaces a level and
    // CR LF line ends. The file is replaced whole, so a failed write keeps the old one.
    const CString text = Print(doc, "    ", "\r\n");
    return files::WriteAtomically(files::NativePath(path.view()), text.view());
}

bool CMapDocument::BranchToXml(const CTreeNode* node)
{
    TiXmlDocument doc;
    AddDeclaration(doc);
    WriteNodeElement(AddMap(doc, *this, false), node);
    CopyBuffer = Print(doc, "\t", "\n");
    return true;
}

bool CMapDocument::NodeToXml(const CTreeNode* node)
{
    TiXmlDocument doc;
    AddDeclaration(doc);
    WriteSingleNodeElement(AddMap(doc, *this, true), node);
    CopyBuffer = Print(doc, "\t", "\n");
    return true;
}
