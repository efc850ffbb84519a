// The own XML writers: the full form (store, template, map file), the light form (undo
// snapshots, autosave file) and the branch and node copies (copy buffer).
#include "mapdoc/CMapDocument.h"

#include "mapdoc/MapText.h"
#include "mapdoc/XmlTextWriter.h"
#include "platform/base/FileSystem.h"

namespace {

enum class Form { Full, Light, Copy };

void Text(XmlTextWriter& w, const char* name, const CString& value) { w.Attribute(name, value.view()); }
void Bool(XmlTextWriter& w, const char* name, int value) { w.Attribute(name, value ? "1" : "0"); }

void Color(XmlTextWriter& w, const char* name, COLORREF value)
{
    static const char hex[] = "0123456789ABCDEF";
    const BYTE channels[3] = {GetRValue(value), GetGValue(value), GetBValue(value)};
    char text[7] = {'#'};
    for (int i = 0; i < 3; ++i) {
        text[1 + 2 * i] = hex[channels[i] >> 4];
        text[2 + 2 * i] = hex[channels[i] & 15];
    }
    w.Attribute(name, std::string_view(text, 7));
}

struct NodeWriter {
    const CMapDocument& doc;
    CMapHost* host;
    Form form;

    // One Node element's attributes in their fixed order. `direct` is the value of the
    // Direct attribute: the side of the tree for whole maps, the node's field for copies.
    void Attributes(XmlTextWriter& w, const CTreeNode* node, int direct) const
    {
        if (node->Memo) {
            Text(w, "Memo", node->Memo->Text);
            Bool(w, "Show", node->Memo->Show);
        }
        Text(w, "Name", CTreeNode::GetText(node));
        Text(w, "Code", node->Code);
        w.Attribute("Hgap", node->Hgap);
        w.Attribute("Vshift", node->Vshift);
        w.Attribute("Type", node->Type);
        Color(w, "Color", node->Color);
        Color(w, "Edge", node->Edge);
        Color(w, "Border", node->Border);
        Bool(w, "Open", node->Open);
        Bool(w, "Conn", node->Conn);
        Bool(w, "Round", node->Round);
        w.Attribute("Size", node->Size);
        w.Attribute("Password", node->Password);
        Bool(w, "Blink", node->Blink);
        Text(w, "Font", node->Font);
        Bool(w, "Direct", direct);
        const int unit = CBasicNode::GetUnit(node);
        w.Attribute("Unit", unit);
        if (unit & 2) {
            w.Attribute("Icon", node->Symbol.Id);
            if (form == Form::Full && node->Symbol.Id > 1024)
                w.Attribute("ImageBin", BytesToHexText(host->GetSymbolIcon(node->Symbol.Id)));
        }
        if (unit & (4 | 8 | 16 | 32 | 64)) {
            if (node->Attachment.Id == 16) {
                // Hex digits need no escaping: the cached text goes out as it is.
                w.PlainAttribute("Tach", doc.PackedAttachmentHex(node));
            } else {
                Text(w, "Tach", node->Attachment.Text);
            }
        }
    }

    // The node and its subtree as nested Node elements, in pre-order. `wholeMapSide` is
    // the Direct written for every node, or -1 to write each node's own field.
    void Tree(XmlTextWriter& w, const CTreeNode* top, int wholeMapSide) const
    {
        std::vector<std::pair<const CTreeNode*, bool>> stack{{top, false}};
        std::vector<const CTreeNode*> children;
        while (!stack.empty()) {
            auto [node, entered] = stack.back();
            stack.pop_back();
            if (entered) {
                w.EndElement();
                continue;
            }
            w.BeginElement("Node");
            Attributes(w, node, wholeMapSide >= 0 ? wholeMapSide : node->Direct);
            stack.emplace_back(node, true);
            children.clear();
            for (const CTreeNode* c = node->FirstChild; c; c = c->NextSibling)
                children.push_back(c);
            for (auto c = children.rbegin(); c != children.rend(); ++c)
                stack.emplace_back(*c, false);
        }
    }
};

// Relation lines in slot order; a line without both ends is left out.
void WriteLinks(XmlTextWriter& w, const std::deque<CLinkLine>& lines)
{
    w.BeginElement("LinkSet");
    for (const CLinkLine& line : lines) {
        if (!line.InUse || !line.Start || !line.End)
            continue;
        w.BeginElement("Link");
        Text(w, "Start", line.Start->Code);
        Text(w, "End", line.End->Code);
        w.Attribute("SGap", line.SGap);
        w.Attribute("SSht", line.SSht);
        w.Attribute("EGap", line.EGap);
        w.Attribute("ESht", line.ESht);
        Color(w, "Color", line.Color);
        Text(w, "Text", line.Text);
        w.Attribute("Type", line.Type);
        Text(w, "Font", line.Font);
        w.Attribute("Size", line.Size);
        w.Attribute("LineType", line.LineType);
        Color(w, "LineColor", line.LineColor);
        w.EndElement();
    }
    w.EndElement();
}

void WriteFloats(XmlTextWriter& w, const NodeRegistry& floats, Form form)
{
    w.BeginElement("FloatSet");
    for (const auto& entry : floats) {
        const auto* node = static_cast<const CFloatNode*>(entry.Node);
        w.BeginElement("Float");
        Text(w, "Text", node->Title.Text);
        if (form == Form::Full)
            Text(w, "Code", node->Code);
        w.Attribute("XRef", node->XRef);
        w.Attribute("YRef", node->YRef);
        if (form != Form::Full)
            Text(w, "Code", node->Code);
        Text(w, "Font", node->Font);
        w.Attribute("Size", node->Size);
        Color(w, "Color", node->Color);
        Color(w, "BorderColor", node->Border);
        w.Attribute("BorderType", node->BorderType);
        w.EndElement();
    }
    w.EndElement();
}

void WriteImages(XmlTextWriter& w, const NodeRegistry& images, Form form)
{
    w.BeginElement("ImageSet");
    for (const auto& entry : images) {
        const auto* node = static_cast<const CImageNode*>(entry.Node);
        w.BeginElement("Image");
        if (form == Form::Full) {
            // The picture keeps the bytes it came with, so every format is written back
            // as it was; a node that lost its type name still names its bytes' format.
            Text(w, "Type", node->ImageType.IsEmpty() && !node->Image.IsEmpty() ? node->Image.Type : node->ImageType);
        } else {
            Text(w, "Type", node->ImageType);
        }
        w.Attribute("XRef", node->XRef);
        w.Attribute("YRef", node->YRef);
        Color(w, "BorderColor", node->Border);
        w.Attribute("BorderType", node->BorderType);
        if (form == Form::Full)
            w.Attribute("XBin", BytesToHexText(node->Image.Bytes));
        else
            w.Attribute("PBin", node->PoolSlot);
        w.EndElement();
    }
    w.EndElement();
}

} // namespace

// ---- sets -----------------------------------------------------------------------------

void CMapDocument::WriteNodeSetFull(XmlTextWriter& map) const
{
    const NodeWriter writer{*this, m_host, Form::Full};
    map.BeginElement("NodeSet");
    writer.Tree(map, RightRoot, 1);
    writer.Tree(map, LeftRoot, 0);
    map.EndElement();
    WriteLinks(map, RelationLines);

    map.BeginElement("CurvSet");
    for (const CNodeArm& arm : NodeArms) {
        if (!arm.InUse || !arm.Target)
            continue;
        map.BeginElement("Curv");
        Text(map, "CvTo", arm.Target->Code);
        Text(map, "Text", arm.Text);
        Text(map, "Color", BuildLineStyleCodes(arm.Text, 0));
        map.EndElement();
    }
    map.EndElement();

    WriteFloats(map, FloatNodes, Form::Full);
    WriteImages(map, ImageNodes, Form::Full);
    for (const auto& [name, digest] : {std::pair{"Digest1", &Digest1}, {"Digest2", &Digest2}}) {
        map.BeginElement(name);
        map.BeginElement("Digest");
        Text(map, "Text", *digest);
        map.EndElement();
        map.EndElement();
    }

    map.BeginElement("SoundSet");
    for (size_t i = 0; i < Sounds.size(); ++i) {
        if (!Sounds[i].InUse)
            continue;
        map.BeginElement("Sound");
        map.Attribute("SID", static_cast<int>(i));
        Text(map, "SBIN", Sounds[i].Data);
        map.EndElement();
    }
    map.EndElement();
}

void CMapDocument::WriteNodeSet(XmlTextWriter& map) const
{
    const NodeWriter writer{*this, m_host, Form::Light};
    map.BeginElement("NodeSet");
    writer.Tree(map, RightRoot, 1);
    writer.Tree(map, LeftRoot, 0);
    map.EndElement();
    WriteLinks(map, RelationLines);
    WriteFloats(map, FloatNodes, Form::Light);
    WriteImages(map, ImageNodes, Form::Light);
}

void CMapDocument::WriteNodeElement(XmlTextWriter& parent, const CTreeNode* top) const
{
    parent.BeginElement("NodeSet");
    if (top)
        NodeWriter{*this, m_host, Form::Copy}.Tree(parent, top, -1);
    parent.EndElement();
}

void CMapDocument::WriteSingleNodeElement(XmlTextWriter& parent, const CTreeNode* node) const
{
    parent.BeginElement("NodeSet");
    if (node) {
        parent.BeginElement("Node");
        NodeWriter{*this, m_host, Form::Copy}.Attributes(parent, node, node->Direct);
        parent.EndElement();
    }
    parent.EndElement();
}

// ---- documents ------------------------------------------------------------------------

namespace {

enum class Layout { Text, File };

// A document with its declaration and the open Map element.
XmlTextWriter BeginMap(const CMapDocument& map, Layout layout, bool stateOnly, std::string* buffer = nullptr)
{
    // Texts indent with tabs and end lines with "\n"; map files indent with four
    // spaces and end lines with CR LF, as their first program wrote them.
    XmlTextWriter w(layout == Layout::Text ? "\t" : "    ", layout == Layout::Text ? "\n" : "\r\n");
    if (buffer)
        w.UseBuffer(std::move(*buffer));
    w.Reserve(256 + 300 * (map.LeftNodes.size() + map.RightNodes.size()) + map.PackedAttachmentBytes());
    w.Declaration("1.0", "GBK");
    w.BeginElement("Map");
    w.Attribute("State", map.State);
    if (!stateOnly) {
        Text(w, "MTime", map.MTime);
        Text(w, "MAddr", map.MAddr);
        Text(w, "MMemo", map.MMemo);
    }
    return w;
}

CString EndMap(XmlTextWriter& w)
{
    w.EndElement();
    return CString(w.Take());
}

} // namespace

CString CMapDocument::MapToSnapshotXml() const
{
    XmlTextWriter w = BeginMap(*this, Layout::Text, false);
    WriteNodeSet(w);
    return EndMap(w);
}

void CMapDocument::WriteSnapshotInto(std::string& buffer) const
{
    XmlTextWriter w = BeginMap(*this, Layout::Text, false, &buffer);
    WriteNodeSet(w);
    w.EndElement();
    buffer = w.TakeBuffer();
}

CString CMapDocument::ExportMapXml() const
{
    XmlTextWriter w = BeginMap(*this, Layout::Text, false);
    WriteNodeSetFull(w);
    w.EndElement();
    // Every caller writes this text somewhere and drops it: it is handed over as printed,
    // not copied again to give back the memory reserved beyond it.
    return CString(w.TakeBuffer());
}

bool CMapDocument::ExportTmapFile(const CString& path) const
{
    XmlTextWriter w = BeginMap(*this, Layout::File, false);
    WriteNodeSetFull(w);
    // The file is replaced whole, so a failed write keeps the old one.
    return files::WriteAtomically(files::NativePath(path.view()), EndMap(w).view());
}

bool CMapDocument::BranchToXml(const CTreeNode* node)
{
    XmlTextWriter w = BeginMap(*this, Layout::Text, false);
    WriteNodeElement(w, node);
    CopyBuffer = EndMap(w);
    return true;
}

bool CMapDocument::NodeToXml(const CTreeNode* node)
{
    XmlTextWriter w = BeginMap(*this, Layout::Text, true);
    WriteSingleNodeElement(w, node);
    CopyBuffer = EndMap(w);
    return true;
}
