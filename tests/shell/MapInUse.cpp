/*
 * SetUp starts the program on a fixed screen, lets BeforeTheMap act, makes a map with File > New
 * and focuses its view; each accessor reads through the active frame anew.
 */
#include "MapInUse.h"

#include "mapview/CChildView.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"

namespace shelltest {

void MapInUse::SetUp()
{
    ShellTest::SetUp();
    backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
    ASSERT_TRUE(Start());
    BeforeTheMap();
    Command(shell::ID_FILE_NEW);
    Settle();
    ASSERT_NE(Map(), nullptr);
    View().SetFocus();
    Settle();
}

MapChildFrame* MapInUse::Map() { return Frame().ActiveMapFrame(); }

// Map() is null once the map is closed, so Doc, View and Canvas must not be called then.
CMapDocument& MapInUse::Doc() { return Map()->Document(); }

CChildView& MapInUse::View() { return Map()->View(); }

MapCanvas& MapInUse::Canvas() { return View().Canvas(); }

} // namespace shelltest
