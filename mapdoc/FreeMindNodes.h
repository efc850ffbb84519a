#pragma once
// What the FreeMind import reads of a file, taken out of its text before any node is made:
// the central node's title and ID, then every node element below it in the order of the text
// (pre-order) with the attributes the import applies, its first edge's colour, its arrow links
// and, for a node without TEXT, the title of its rich content. Values are the file's UTF-8
// as the XML library gives them (references decoded), or null where the file has none; they
// point into the text or the document they were read from, which must outlive the records.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FreeMindNodes {
    struct Node {
        std::int32_t parent = -1;  // the parent's index, -1 for a node right below the centre
        const char* text = nullptr;
        const char* id = nullptr;
        const char* position = nullptr;
        const char* hgap = nullptr;
        const char* vshift = nullptr;
        const char* style = nullptr;
        const char* color = nullptr;  // Color, or COLOR where Color is missing
        const char* folded = nullptr;
        bool edge = false;                // an edge element was read
        const char* edgeColor = nullptr;  // the first edge's Color or COLOR
        std::int32_t rich = -1;           // an index into `riches` for a title from rich content
    };
    struct Link {
        std::int32_t node = 0;  // the index of the node element that holds it
        const char* destination = nullptr;
        const char* start = nullptr;  // STARTINCLINATION
        const char* end = nullptr;    // ENDINCLINATION
    };
    // A rich-content element taken as a node's title: its text as the file holds it (from the
    // scanner, for the XML library to read) or its visible text already taken out.
    struct Rich {
        std::string_view element;
        std::string title;
    };

    bool centre = false;  // the map holds a central node
    const char* centreText = nullptr;
    const char* centreId = nullptr;
    std::int32_t centreRich = -1;
    std::vector<Node> nodes;
    std::vector<Link> links;  // by node, each node's in the order of the text
    std::vector<Rich> riches;
};
