/*
 * Stores the document's right and left roots for walking; both are taken once, when the walk is
 * built.
 */
#include "mapdoc/MapWalk.h"

#include "mapdoc/CMapDocument.h"

MapWalk::MapWalk(const CMapDocument& doc) : m_right(doc.RightRoot), m_left(doc.LeftRoot) {}
