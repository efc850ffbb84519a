#pragma once
// The reader of the program's own map texts (stored maps, map files, undo snapshots and
// the copy buffer). It checks the whole text in one pass and keeps only its elements, each
// pointing at its start tag in the caller's text: attributes are taken from there when they
// are asked for (the reading of a large map asks on several threads), and only the few values
// that hold a reference or are unquoted are decoded into copies aside. A map of 500,000
// elements thus costs 16 MB of fresh memory besides its text, and a handful of allocations.
// Text content, comments and declarations are checked and passed over.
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
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MapXmlReader {
public:
    MapXmlReader() = default;
    // Elements point back at their reader: it stays where it is.
    MapXmlReader(const MapXmlReader&) = delete;
    MapXmlReader& operator=(const MapXmlReader&) = delete;

    class Element;
    // An element's attributes in the order written, read from its start tag one at a time.
    class Attributes {
    public:
        explicit Attributes(const Element& element);
        // The next attribute's name and value; false after the last. A value that held a
        // decoded NUL ends there.
        bool Next(std::string_view& name, std::string_view& value);

    private:
        const MapXmlReader& m_reader;
        const char* m_p;
        std::uint32_t m_left;
    };

    // Thirty-two bytes an element: a large map has hundreds of thousands of them.
    class Element {
    public:
        std::string_view Name() const;
        // The value of the attribute, or nullopt when the element has none of that name.
        std::optional<std::string_view> Attribute(std::string_view name) const;
        const Element* FirstChildElement(std::string_view name) const;
        const Element* NextSiblingElement(std::string_view name) const;
        const Element* FirstChildElement() const { return At(m_firstChild); }
        const Element* NextSiblingElement() const { return At(m_next); }
        // The elements of the element's subtree: itself and all below it, at any depth.
        std::size_t SubtreeSize() const { return m_subtreeSize; }

    private:
        friend class MapXmlReader;
        const Element* At(std::int32_t index) const;

        const MapXmlReader* m_reader = nullptr;
        // Where the name starts in the text, and its length.
        std::uint32_t m_tag = 0;
        std::uint32_t m_nameLength = 0;
        std::uint32_t m_attributeCount = 0;
        std::uint32_t m_subtreeSize = 1;
        std::int32_t m_firstChild = -1;
        std::int32_t m_next = -1;
    };

    // Memory is kept from one text to the next (a map's undo reads texts of about the
    // same size again and again); Release gives it back.
    // Reads the text up to its first NUL. The elements read point into the text: it must stay
    // as it is while they are used (so no temporary text is taken). False when it is larger than
    // maxBytes, is not well-formed, or nests elements deeper than maxDepth; what was read is
    // dropped then.
    // `counted`, when given, hears how many elements the text may hold at most before they are
    // read (to make room for what is made of them meanwhile).
    bool Parse(const std::string& text, size_t maxBytes = kMaxXmlBytes, int maxDepth = kMaxXmlDepth,
               const std::function<void(std::size_t)>& counted = {});
    bool Parse(std::string&& text, size_t maxBytes = kMaxXmlBytes, int maxDepth = kMaxXmlDepth,
               const std::function<void(std::size_t)>& counted = {}) = delete;
    // The first top-level element (of that name), or null.
    const Element* FirstChildElement(std::string_view name) const;
    const Element* FirstChildElement() const;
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
        void clear() { count = 0; }
    };
    // A value decoded aside: where it starts in the text (after its quote, if any) and the byte
    // after it there (after its closing quote), with what it reads as.
    struct Aside {
        std::uint32_t start;
        std::uint32_t end;
        std::string value;
    };
    void Clear();
    // The value decoded aside that starts at `start` in the text.
    const Aside& AsideAt(const char* start) const;

    // The elements, kept for the next text while they fit.
    HugePageBlock m_block;
    const char* m_text = nullptr;
    Run<Element> m_elements;
    // In the order of the text.
    std::vector<Aside> m_aside;
    std::vector<std::int32_t> m_topLevel;
};
