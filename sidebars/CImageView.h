#pragma once
// The picture page of the bottom bar: a strip of 90 x 90 thumbnails of the pictures attached
// to the current node on the right, the chosen picture fitted into the rest on the left.
// Thumbnails are decoded by a worker thread with its own store connection; it never touches
// a window but posts each decoded picture to the view, which alone fills the strip. Pictures
// are added from files through the open dialog.
#include "imaging/CxImage.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CStatic.h"
#include "sidebars/CMyFileDropListCtrl.h"
#include "sidebars/PictureLoader.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class CImageView : public CStatic {
public:
    static constexpr int kThumb = 90;
    static constexpr UINT kStripId = 6533;

    CImageView();
    ~CImageView() override;

    BOOL CreateView(CWnd* parent, const RECT& rect, UINT id);
    // The node whose pictures are shown (map id and node code "N<number>"): stops a running
    // loader, then loads the new node's pictures. Ids that are not numbers show nothing.
    void ShowNode(const CString& mapId, const CString& nodeCode);
    void StartLoading();
    // Asks a running loader to stop and waits for it; true when none runs any more.
    bool StopLoading();
    bool IsLoading() const { return m_loader.Running(); }
    // Waits for the loader and handles what it posted (tests, and before a node changes).
    void FinishLoading();

    // Shows strip item `index` as the preview; 1 when a picture was decoded, 0 otherwise.
    LRESULT ShowPicture(int index);
    // Attaches pictures chosen in the open dialog to the node; how many were stored.
    int AddPicture();

    // Where a picture of this size goes in its 90 x 90 square.
    static CRect ThumbnailBox(int width, int height);

    CMyFileDropListCtrl& Strip() { return m_strip; }
    CImageList& Thumbnails() { return m_thumbs; }
    const CxImage* Preview() const { return m_preview.get(); }
    int PreviewIndex() const { return m_previewIndex; }
    int PreviewDecodes() const { return m_previewDecodes; }

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    void OnDestroy();
    LRESULT OnStripNotify(WPARAM code, LPARAM index);
    LRESULT OnRowsLoaded(WPARAM generation, LPARAM rows);
    LRESULT OnThumbnail(WPARAM generation, LPARAM thumbnail);
    DECLARE_MESSAGE_MAP()

private:
    struct Row {
        DWORD xid = 0;
        DWORD type = 0;
    };
    struct Decoded;
    void Load(int generation, std::int64_t sid, std::int64_t node);
    bool NodeKey(std::int64_t& sid, std::int64_t& node) const;
    void PlaceThumbnail(int index, const CRect& box, CxImage& picture);

    CMyFileDropListCtrl m_strip;
    std::unique_ptr<CxImage> m_preview;
    int m_previewIndex = -1;
    int m_previewDecodes = 0;
    CString m_nodeCode;
    CString m_mapId;
    // The type of every listed picture by its xid (the strip's item data).
    std::unordered_map<DWORD, DWORD> m_types;
    CImageList m_thumbs;
    int m_generation = 0;
    // Last: the loader is stopped before anything it may read goes.
    PictureLoader m_loader;
};
