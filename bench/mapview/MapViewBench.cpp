// Timed driver: a generated map of about 5,000 nodes (two sides, mixed Chinese and Latin
// titles, memos, 100 relation lines, 50 free nodes, 10 pictures) in a 1280 x 800 view.
// Reports the median and 95th percentile over 50 frames of the layout alone and of a whole
// frame (layout, paint, copy to the window's surface). Arguments meant for other benchmark
// programs are ignored.
#include "imaging/CxImage.h"
#include "BenchMap.h"
#include "mapdoc/CMapDocument.h"
#include "mapdoc/MapText.h"
#include "mapview/CanvasText.h"
#include "mapview/MapLayout.h"
#include "mapview/MapPainter.h"
#include "platform/base/CodePage.h"
#include "platform/gdi/CDC.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 50;
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 800;

// Fills a w x h 24-bit image with a gradient, so red runs from 0 at the left edge to just under
// 255 at the right (x * 255 / w), green does the same top to bottom, and blue stays 128. The
// library allocates the encoded buffer, which is copied into the returned string and then handed
// back to CxImage::FreeMemory.
std::string Png(int w, int h)
{
    CxImage image(static_cast<DWORD>(w), static_cast<DWORD>(h), 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetPixelColor(x, y, RGB(x * 255 / w, y * 255 / h, 128));
    BYTE* buffer = nullptr;
    LONG size = 0;
    image.EncodeToBuffer(buffer, size, 4);
    std::string bytes(reinterpret_cast<char*>(buffer), static_cast<size_t>(size));
    CxImage::FreeMemory(buffer);
    return bytes;
}

// Endpoints are picked as i * 37 and i * 91 modulo the node count, which spreads the 100 lines
// over the tree; with 1,000 nodes, i = 2 links node 74 to node 182. The type alternates 0 and 1,
// and the text is "link" except when i is a multiple of 3. This needs a non-empty node list, or
// the modulo divides by zero.
std::vector<CTreeNode*> BuildMap(CMapDocument& doc)
{
    std::vector<CTreeNode*> all = BuildBenchMap(doc, 24);
    for (int i = 0; i < 100; ++i) {
        CLinkLine& line = doc.RelationLines[static_cast<size_t>(doc.TakeLineSlot())];
        line.Start = all[static_cast<size_t>(i * 37 % all.size())];
        line.End = all[static_cast<size_t>(i * 91 % all.size())];
        line.Type = i % 2;
        line.Text = i % 3 ? CString("link") : Gbk("关联");
        line.Style = BuildLineStyleCodes(line.Text, 0x0000C0);
        line.Font = Gbk("新宋体");
        line.SGap = 40, line.SSht = 40, line.EGap = -40, line.ESht = 40;
    }
    // Free nodes sit in 10 columns 130 apart and 5 rows 200 apart from (-600, -400); for example,
    // i = 23 lands at (-210, 0).
    for (int i = 0; i < 50; ++i)
        doc.AddFloatNode(-600 + (i % 10) * 130, -400 + (i / 10) * 200, Gbk("自由 free"), 0x004000);
    // The picture is encoded once, and its bytes are passed to all 10 image nodes, which sit in
    // one row at y 300, 110 apart.
    const std::string picture = Png(320, 240);
    for (int i = 0; i < 10; ++i)
        doc.AddImageNodeFromData(-500 + i * 110, 300, picture, "PNG");
    return all;
}

// The first, untimed call fills the caches, so the kFrames timed calls measure steady frames; each
// is taken on steady_clock in milliseconds before Summarise turns the list into a median and p95.
template <class Frame> Stats Time(Frame frame)
{
    frame();  // warm the font and picture caches
    std::vector<double> ms;
    for (int i = 0; i < kFrames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return Summarise(ms);
}

} // namespace

int main()
{
    CMapDocument doc;
    const std::vector<CTreeNode*> nodes = BuildMap(doc);
    MapLayout layout(doc);
    MapPainter painter(layout);
    PaintBuffer buffer(kViewWidth, kViewHeight);
    PaintBuffer window(kViewWidth, kViewHeight);
    const int time[3] = {12, 0, 0};

    // Layout measures text through the off-screen buffer's device context, the same one the
    // painter draws into.
    DcTextMeasurer measurer(buffer.Dc());
    const Stats layoutOnly = Time([&] { layout.Run(measurer, SIZE{kViewWidth, kViewHeight}, POINT{0, 0}); });
    // Each timed frame paints into the off-screen buffer and then copies the whole view into the
    // second buffer's device context with SRCCOPY.
    const Stats frame = Time([&] {
        painter.Paint(buffer.Target(), POINT{0, 0}, 0xFFFFFF, 0, time);
        window.Dc().BitBlt(0, 0, kViewWidth, kViewHeight, &buffer.Dc(), 0, 0, SRCCOPY);
    });
    std::printf("map of %zu tree nodes, 100 relation lines, 50 free nodes, 10 pictures, view %dx%d, %d frames\n",
                nodes.size() + 2, kViewWidth, kViewHeight, kFrames);
    std::printf("layout only:          median %7.2f ms   p95 %7.2f ms   (goal 5 ms)\n", layoutOnly.median, layoutOnly.p95);
    std::printf("layout + paint + blit: median %7.2f ms   p95 %7.2f ms   (goal 16 ms)\n", frame.median, frame.p95);
    return 0;
}
