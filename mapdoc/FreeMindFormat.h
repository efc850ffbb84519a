#pragma once
// FreeMind maps (*.mm): one XML file whose root `map` holds nested `node` elements.
// Export writes the titles and the side of every node; import reads titles, codes,
// offsets, shape, colours, folding and the `arrowlink` relation lines into the map,
// which the caller has emptied with NewMap and commits afterwards.
#include "mapdoc/FreeMindNodes.h"
#include "platform/base/CString.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class CBasicNode;
class CMapDocument;
class CTreeNode;
class XmlTextWriter;

class FreeMindFormat {
public:
    explicit FreeMindFormat(CMapDocument& doc) : m_doc(doc) {}

    // The whole file as written: declaration, `map`, the central `node` with every branch.
    std::string FreeMindText() const;
    // Writes the file through a temporary file; false when it cannot be written.
    bool ExportFreeMind(const CString& path) const;
    // Writes the central `node` element with all nodes inside it into the open `map` element.
    void WriteFreeMindNode(XmlTextWriter& map) const;

    // Reads the file as UTF-8 (a declaration naming another encoding is not obeyed).
    // False, with the map unchanged, when the file cannot be read, is too large or too
    // deeply nested, cannot be parsed or has no root `map`. The map view repaints after it.
    // The text is read by the FreeMind scanner where it can and by the XML library otherwise
    // (ReadWithXmlLibrary); both give the same map.
    bool LoadFreeMindFile(const CString& path);
    bool LoadFreeMindText(std::string_view utf8);
    // Reads `text` (repaired by RepairUtf8) with the FreeMind scanner and makes the map from it.
    // False, with the map unchanged, when the scanner cannot read it; the text is then partly
    // decoded where it lies.
    bool ScanAndImport(std::string& text);
    // The same read through the XML library's document tree alone.
    bool ReadWithXmlLibrary(std::string_view utf8);

    // Makes the central node's title and code, the node tree and the arrow links.
    void ImportFreeMind(const FreeMindNodes& file);
    CTreeNode* ReadFreeMindNode(const FreeMindNodes::Node& element, CString title, CTreeNode* parent, CTreeNode* after);
    void ReadFreeMindArrowLinks(const FreeMindNodes& file);

private:
    // The nodes read for the IDs the links name (m_ids), before the links are made.
    void IndexIds(const FreeMindNodes& file);
    CBasicNode* FindById(const char* id) const;
    void Import(const FreeMindNodes& file);

    CMapDocument& m_doc;
    // The nodes made by this import by their file ID, so links find them even when the
    // map had to give a node another code: listed in the order of the file (the IDs where the
    // read file holds them) for a file with links only, and indexed for the IDs that links
    // name only, so a file without links never lists or hashes its IDs.
    std::vector<std::pair<const char*, CBasicNode*>> m_read;
    std::unordered_map<std::string_view, CBasicNode*> m_ids;
    // The nodes made by this import that hold a code, in the order made: their codes are
    // indexed in one sweep once all are made (CMapDocument::IndexReadNodes).
    std::vector<CBasicNode*> m_unindexed;
};
