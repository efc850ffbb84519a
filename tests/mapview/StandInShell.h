#pragma once
// A map view's shell for tests and benchmarks that drive a canvas without the program's main
// frame: it answers every call as a main window without tabs, bars or panes would, and hands
// out the process's shared copy buffer. Tests that watch a call derive from it.
#include "mapview/MapCanvas.h"

#include <memory>
#include <string>

struct StandInShell : MapViewShell {
    void SetCurrentMapView(MapCanvas*) override {}
    void HideTabBarIfSingle() override {}
    void RemoveTab(MapCanvas*) override {}
    void HideSideBarsIfNoMap() override {}
    void NotifySelectionProperties(const SelectionProperties&) override {}
    CString& CopyBuffer() override { return SharedCopyBuffer(); }
    bool HandImageToMainFrame(MapCanvas*, std::unique_ptr<CxImage>&) override { return false; }
    void ShowDigestText(const CString&) override {}
    void OpenAttachment(int, const CString&, const CString&, bool) override {}
    void MarkTabModified() override {}
    void ReportError(const CString&) override {}
    std::string SymbolIcon(int) override { return std::string(); }
    bool SetCustomSymbolIcon(int, const std::string&) override { return false; }
};
