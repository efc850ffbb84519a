#pragma once
// Shared helpers of the map model tests: a host that records what the document asks of
// it, the structural invariants every operation must keep, and a small sample map.
#include "mapdoc/CMapDocument.h"

#include <string>
#include <vector>

struct FakeMapHost : CMapHost {
    int invalidations = 0;
    int tabMarks = 0;
    int resets = 0;
    std::vector<std::pair<int, CString>> digests;
    std::vector<CString> errors;
    std::vector<std::pair<int, std::string>> customSymbols;
    std::vector<CBasicNode*> destroyed;
    std::vector<std::size_t> comingNodes;
    CString pickedFile;

    void Invalidate() override { ++invalidations; }
    void OnMapReset() override { ++resets; }
    void OnNodeDestroyed(CBasicNode* node) override { destroyed.push_back(node); }
    void NodesComing(std::size_t count) override { comingNodes.push_back(count); }
    void MarkTabModified() override { ++tabMarks; }
    void ShowDigestText(int which, const CString& text) override { digests.emplace_back(which, text); }
    std::string GetSymbolIcon(int index) override { return index > 1024 ? std::string("ICO\x01\xFF", 5) : std::string(); }
    bool SetCustomSymbolIcon(int index, const std::string& bytes) override
    {
        customSymbols.emplace_back(index, bytes);
        return true;
    }
    MapPicture PlaceholderPicture() override { return MapPicture{"BMP", std::string("BM\x01\x02", 4)}; }
    CString PickImageFile(const CString&) override { return pickedFile; }
    void ReportError(const CString& message) override { errors.push_back(message); }
};

// Fails the current test (with the reason) when the document's structure is broken:
// unreachable or doubly registered nodes, a side that disagrees with the registry,
// cycles, pool records pointing at nodes the document does not own, duplicate codes.
void ExpectConsistent(const CMapDocument& doc);

// A small map with one of everything the full form carries.
//   right: 中心主题 > 甲 (memo, symbol 5, kind-4 attachment) > 甲一 ; 乙 (kind-16 attachment)
//   left:  丙 > 丙一
//   one free node, one picture node, a relation line 甲 -> free node,
//   a connection word on 乙, two digests, one sound.
void BuildSampleMap(CMapDocument& doc);

// Children of a node, in order.
std::vector<CTreeNode*> Children(const CTreeNode* node);
// Titles of the children of a node in UTF-8, joined by ",".
std::string ChildTitles(const CTreeNode* node);
// UTF-8 of a code page 936 text, for readable assertions.
std::string U8(const CString& text);
// The scratch folder of the tests (BRELLIX_TEST_OUT) with a sub-folder for one test.
std::string ScratchFolder(const std::string& name);
// The text with every packed attachment's archive replaced by "(zip)": archives carry
// the time they were made.
std::string WithoutArchives(std::string text);
