#pragma once
// One pass over a FreeMind file's text that takes out what the import reads of its node
// elements (FreeMindNodes) as it goes, without a document tree: for a large map the XML
// library's tree of every element and attribute costs more than making the nodes.
//
// It reads the form FreeMind files are written in: elements whose attributes are quoted and
// set apart by white space, the five named entities and decimal and hexadecimal character
// references, comments, and text between elements; before the root a byte-order mark, an XML
// declaration and comments, after it comments. What it reads it reads as the XML library does
// in its UTF-8 mode (references become UTF-8, white space in values stays, an element's end
// tag may have blanks before its '>'). Anything else, whether the library reads it or refuses
// it, the scanner does not read: it says so, and the caller hands the text to the library. It
// keeps to the limits of XML texts (XmlLimits) itself: a text larger or deeper is not read.
// A rich-content title is left as its element's text, for the library to read.
#include "mapdoc/FreeMindNodes.h"

#include <string>

class FreeMindScanner {
public:
    // Scans `text` (well-formed UTF-8), decoding attribute values in place and ending each
    // with a NUL: `nodes` points into the text. False when the text holds something the
    // scanner does not read (a NUL among them, where the library's reading ends); the text
    // and `nodes` are then left half done.
    static bool Scan(std::string& text, FreeMindNodes& nodes);
};
