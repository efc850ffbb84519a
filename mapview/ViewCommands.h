#pragma once
// Small operations of the map view on its document: branch-wide style setters, the text-size
// steps of the selected item, the selected node's texts, building a map from a list, picture
// boxes and the placement flags. None of them needs a window; callers redraw afterwards.
#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/base/WinTypes.h"

#include <vector>

class CMapDocument;
class CTreeNode;

// Each walks every descendant of `node` (folded or not; the node itself excluded) and sets one field.
void SetBranchTextColor(CTreeNode* node, COLORREF color);
void SetBranchEdgeColor(CTreeNode* node, COLORREF color);
void SetBranchBorderColor(CTreeNode* node, COLORREF color);
void SetBranchType(CTreeNode* node, int type);
void SetBranchFont(CTreeNode* node, const CString& face);
void SetBranchSize(CTreeNode* node, int size);

// One text-size step of the selection (tree node, else free node, else relation line): 30 per
// step, never below 10 nor above 310; a step on the central topic applies to both heads, and
// `wholeBranch` gives the new size to the node's whole branch. True when a size changed.
bool StepFontSize(CMapDocument& doc, bool grow, bool wholeBranch);

// The selected node's title; empty without a selection.
CString GetSelectedNodeText(const CMapDocument& doc);
// The titles of the selected node's children in order; empty without a selection. The central
// topic's children are those of both heads, the right side's first, each side top to bottom.
std::vector<CString> CollectChildTitles(const CMapDocument& doc);
// Both heads take the title; string i becomes a last child of the right head while i <= n/2,
// of the left head after that.
int BuildMapFromStrings(CMapDocument& doc, const CString& title, const std::vector<CString>& strings);
// True when (x, y) lies in the box, edges included.
bool HitImageElementBox(const RECT& box, int x, int y);
