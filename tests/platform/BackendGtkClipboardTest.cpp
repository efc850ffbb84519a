// The GTK back end's clipboard on a virtual display (this test runs under xvfb-run): text the
// program puts there reaches the desktop as UTF-8, text another program put there arrives in
// code page 936, and pictures travel as DIBs.
#include "platform/backend/GtkBackend.h"
#include "platform/base/CodePage.h"
#include "platform/base/DibTypes.h"
#include "platform/base/GlobalMemory.h"
#include "platform/window/WinUser.h"

#include <cstring>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace {

void Pump()
{
    for (int i = 0; i < 50; ++i)
        g_main_context_iteration(nullptr, FALSE);
}

HGLOBAL Block(const void* bytes, std::size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

} // namespace

TEST(BackendGtkClipboard, TextAndPicturesCrossToTheDesktop)
{
    std::string error;
    auto backend = gtkbackend::GtkBackend::Start(error);
    ASSERT_TRUE(backend) << error << " (this test needs a display: it runs under xvfb-run)";
    GtkClipboard* desktop = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);

    CString ours = Gbk("中文 text");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block(ours.GetString(), static_cast<std::size_t>(ours.GetLength()) + 1));
    CloseClipboard();
    Pump();
    gchar* seen = gtk_clipboard_wait_for_text(desktop);
    ASSERT_NE(seen, nullptr);
    EXPECT_STREQ(seen, "中文 text");
    g_free(seen);

    // Another program's text.
    gtk_clipboard_set_text(desktop, "外部 copy", -1);
    Pump();
    ASSERT_TRUE(OpenClipboard(nullptr));
    auto text = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(text))), Gbk("外部 copy").str());
    GlobalUnlock(text);
    CloseClipboard();

    // A picture: a 1x1 green DIB goes out and comes back as a DIB.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 1;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    BYTE dib[sizeof header + 4];
    std::memcpy(dib, &header, sizeof header);
    const BYTE green[4] = {0, 200, 0, 0};
    std::memcpy(dib + sizeof header, green, 4);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_DIB, Block(dib, sizeof dib));
    CloseClipboard();
    Pump();
    GdkPixbuf* image = gtk_clipboard_wait_for_image(desktop);
    ASSERT_NE(image, nullptr);
    const guchar* px = gdk_pixbuf_read_pixels(image);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 200);
    EXPECT_EQ(px[2], 0);
    // Now the picture belongs to "someone else": it comes back as a 24-bit DIB.
    gtk_clipboard_set_image(desktop, image);
    g_object_unref(image);
    Pump();
    ASSERT_TRUE(OpenClipboard(nullptr));
    auto back = static_cast<HGLOBAL>(GetClipboardData(CF_DIB));
    ASSERT_NE(back, nullptr);
    auto* bytes = static_cast<const BYTE*>(GlobalLock(back));
    BITMAPINFOHEADER got;
    std::memcpy(&got, bytes, sizeof got);
    EXPECT_EQ(got.biBitCount, 24);
    EXPECT_EQ(bytes[sizeof got + 1], 200);
    GlobalUnlock(back);
    CloseClipboard();
}
