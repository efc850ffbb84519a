#pragma once
// The reader of the program's own map texts (stored maps, map files, undo snapshots and
// the copy buffer). It takes the text apart in one pass over a private copy, decoding
// attribute values in place, so a map of 100,000 elements costs a handful of
// allocations instead of millions. Elements and their attributes are all it keeps;
// text content, comments and declarations are checked and passed over.
//
// It reads texts the way the general XML library of the interchange readers does in
// its code-page mode (bytes pass through; &#xNN; and &#NN; give one byte; the five
// named entities; any other '&' is dropped; values may be unquoted; whatever
// follows the last top-level node is ignored), and refuses what that library refuses,
// so that no map reads differently here than it did there. It never recurses: nesting
// deeper than the limit is refused.
#include "mapdoc/HugePageBlock.h"
#include "mapdoc/XmlLimits.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

class MapXmlReader {
public:
    MapXmlReader() = default;
    // Elements point back at their reader: it stays where it is.
    MapXmlReader(const MapXmlReader&) = delete;
    MapXmlReader& operator=(const MapXmlReader&) = delete;

    // Where an attribute's name and value start in the reader's copy of the text; a value
    // with the top bit set is instead the index of a value copied aside. Eight bytes an
    // attribute: a large map has millions of them.
    struct Attribute {
        std::uint32_t name;
        std::uint32_t value;
    };
    static constexpr std::uint32_t kAside = std::uint32_t{1} << 31;

    class Element {
    public:
        std::string_view Name() const { return m_name; }
        // The value of the attribute, or null when the element has none of that name.
        const char* Attribute(std::string_view name) const;
        const Element* FirstChildElement(std::string_view name) const;
        const Element* NextSiblingElement(std::string_view name) const;
        const Element* FirstChildElement() const { return m_firstChild; }
        const Element* NextSiblingElement() const { return m_next; }
        size_t AttributeCount() const { return m_attributeCount; }
        // The name and value of attribute `i` (below AttributeCount), in the order written.
        // Both end at a NUL (a value holding a decoded NUL ends there too).
        const char* AttributeName(size_t i) const;
        const char* AttributeValue(size_t i) const;
        // The elements of the element's subtree: itself and all below it, at any depth.
        size_t SubtreeSize() const { return m_subtreeSize; }

    private:
        friend class MapXmlReader;
        std::string_view m_name;
        const MapXmlReader* m_reader = nullptr;
        const MapXmlReader::Attribute* m_attributes = nullptr;
        const Element* m_firstChild = nullptr;
        const Element* m_next = nullptr;
        std::uint32_t m_attributeCount = 0;
        std::uint32_t m_subtreeSize = 1;
        // Where the last look-up ended: readers ask for attributes in about the order
        // the writer puts them, so the next one is usually found at once.
        mutable std::uint32_t m_cursor = 0;
        // Indexes while the text is being read; turned into the pointers above at the end.
        std::uint32_t firstAttribute = 0;
        std::int32_t firstChild = -1;
        std::int32_t lastChild = -1;
        std::int32_t next = -1;
    };

    // Memory is kept from one text to the next (a map's undo reads texts of about the
    // same size again and again); Release gives it back.
    // Reads the text up to its first NUL. False when it is larger than maxBytes, is not
    // well-formed, or nests elements deeper than maxDepth; what was read is dropped then.
    // `counted`, when given, hears how many elements the text may hold at most before they are
    // read (to make room for what is made of them meanwhile).
    bool Parse(std::string_view text, size_t maxBytes = kMaxXmlBytes, int maxDepth = kMaxXmlDepth,
               const std::function<void(std::size_t)>& counted = {});
    // The first top-level element (of that name), or null.
    const Element* FirstChildElement(std::string_view name) const;
    const Element* FirstChildElement() const;
    // Elements in the text read (every element, at any depth).
    std::size_t ElementCount() const { return m_elements.size(); }
    // Forgets the text read and gives back all memory.
    void Release();

private:
    class Scanner;
    // Items laid one after another in the reader's block, filled in order and never moved.
    template <class T> struct Run {
        T* items = nullptr;
        std::size_t count = 0;
        std::size_t capacity = 0;
        std::size_t size() const { return count; }
        bool full() const { return count == capacity; }
        T& operator[](std::size_t i) { return items[i]; }
        const T& operator[](std::size_t i) const { return items[i]; }
        T& emplace_back() { return *new (items + count++) T(); }
        void push_back(const T& item) { new (items + count++) T(item); }
        T* data() const { return items; }
        void clear() { count = 0; }
    };
    void Clear();
    void Link();
    // Lays the element and attribute arrays and the text's copy out in m_block.
    char* Lay(std::string_view text, std::size_t elements, std::size_t attributes);

    // The elements, then the attributes, then the copy of the text being read: one block,
    // kept for the next text while it is large enough.
    HugePageBlock m_block;
    const char* m_text = nullptr;
    Run<Element> m_elements;
    Run<Attribute> m_attributes;
    // Values that could not be ended in place (unquoted ones, whose end the markup needs).
    std::vector<std::unique_ptr<char[]>> m_spare;
    std::vector<std::int32_t> m_topLevel;
};
