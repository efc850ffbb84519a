#pragma once
// MindManager maps (*.mmap): a zip archive whose entry "Document.xml" holds the map as
// UTF-8 XML with "ap:" elements. Export writes the topic tree (titles only); import reads
// the topic tree, the floating topics (as memos) and the relationships (as relation
// lines) into the map, which the caller has emptied with NewMap and commits afterwards.
#include "platform/base/CString.h"

#include <string>
#include <string_view>
#include <unordered_map>

class CMapDocument;
class CTreeNode;
class TiXmlElement;
class XmlTextWriter;

class MindManagerFormat {
public:
    // The schema namespace written as xmlns:ap (import does not check it).
    static constexpr const char* kNamespace = "http://schemas.mindjet.com/MindManager/Application/2003";

    explicit MindManagerFormat(CMapDocument& doc) : m_doc(doc) {}

    // The printed Document.xml (tab indent).
    std::string DocumentXml() const;
    // Writes a new archive holding only Document.xml; the target is replaced only when
    // the whole archive was written. False when anything failed.
    bool ExportMindManager(const CString& path) const;
    // Appends ap:OneTopic with the whole topic tree to the open ap:Map element.
    void WriteMindManagerTopic(XmlTextWriter& map) const;

    // Reads Document.xml (found ignoring case) of the archive. False, with the map
    // unchanged, when the archive or the entry cannot be read, the entry declares more
    // than an XML text may hold, or its root is not ap:Map. The map view repaints after it.
    bool LoadMindManagerFile(const CString& path);
    bool LoadDocumentXml(std::string_view utf8);

    void ImportMindManager(const TiXmlElement* map);
    void ReadMindManagerTopic(const TiXmlElement* topic, CTreeNode* parent);

private:
    CMapDocument& m_doc;
    // The nodes made by this import by their OId, so relationships find them even when
    // the map had to give a node another code.
    std::unordered_map<std::string, CTreeNode*> m_ids;
};
