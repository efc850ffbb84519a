/*
 * Checks the CFileDialog and CPrintDialog wrappers over the scripted file dialog and the print
 * recorder. DoModal gives IDOK when the queued answer confirms and IDCANCEL otherwise, and the
 * getters read back the returned paths and the printer DC.
 */
#include "platform/mfc/CFileDialog.h"

#include <gtest/gtest.h>

TEST(FileDialogWrapper, MultipleSelectionWalksEveryPath)
{
    shell::ClearFileDialogScript();
    shell::FileDialogAnswer answer;
    answer.ok = true;
    answer.paths = {"/data/maps/a.mmap", "/data/maps/b.mmap"};
    shell::ScriptFileDialog(answer);
    // The '|'-separated filter string reaches the request as two filters.
    CFileDialog dialog(TRUE, "mmap", nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                       "Maps (*.mmap)|*.mmap|All files (*.*)|*.*||");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(shell::FileDialogRequests().size(), 1u);
    EXPECT_EQ(shell::FileDialogRequests()[0].filters.size(), 2u);
    std::vector<std::string> paths;
    // GetNextPathName moves pos forward and leaves it null after the last path, which ends the
    // loop.
    for (POSITION pos = dialog.GetStartPosition(); pos;)
        paths.emplace_back(dialog.GetNextPathName(pos).GetString());
    EXPECT_EQ(paths, (std::vector<std::string>{"/data/maps/a.mmap", "/data/maps/b.mmap"}));

    answer.paths = {"/data/maps/plan"};
    shell::ScriptFileDialog(answer);
    // "mmap" is the default extension, so the chosen "/data/maps/plan" comes back with ".mmap"
    // added; "untitled" becomes the request's default name.
    CFileDialog save(FALSE, "mmap", "untitled");
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_STREQ(save.GetPathName().GetString(), "/data/maps/plan.mmap");
    EXPECT_STREQ(save.GetFileName().GetString(), "plan.mmap");
    EXPECT_STREQ(save.GetFileExt().GetString(), "mmap");
    EXPECT_STREQ(save.GetFileTitle().GetString(), "plan");
    EXPECT_EQ(shell::FileDialogRequests().back().defaultName, "untitled");
    EXPECT_EQ(save.DoModal(), IDCANCEL);  // the script is empty
    shell::ClearFileDialogScript();
}

#include "platform/gdi/Gdi.h"
#include "platform/mfc/CPrintDialog.h"

TEST(PrintDialogWrapper, ReturnsThePrinterDcOrCancels)
{
    shell::ResetPrintRecorder();
    shell::PrintDialogAnswer answer;
    answer.caps = {"Test", 800, 600, 150};
    shell::SetRecorderAnswer(answer);
    CPrintDialog dialog(FALSE);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    HDC dc = dialog.GetPrinterDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 150);
    EXPECT_TRUE(dialog.PrintAll());
    DeleteDC(dc);
    answer.ok = false;
    shell::SetRecorderAnswer(answer);
    CPrintDialog cancelled(FALSE);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    shell::ResetPrintRecorder();
}
