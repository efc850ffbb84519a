#pragma once
// The shared-images pane of the left bar ("共享图像"): the pictures of table yicon as 90 x 90
// thumbnails above a 240-pixel preview of the chosen one. A double click hands a copy of the
// picture to the main window (WM_BAR_NOTIFY 7), which puts it into the active map.
//
// Thumbnails are decoded by a worker thread with its own store connection. It never touches a
// window: it posts the rows it found and then each decoded thumbnail to the pane, and only the
// pane's own thread fills the list, the image list and the id and type arrays, so a selection
// or a double click always reads arrays that match the list. A row deleted from the list takes
// its entries in the arrays along.
#include "imaging/CxImage.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CWnd.h"
#include "sidebars/CMyFileDropListCtrl3.h"
#include "sidebars/PictureLoader.h"

#include <memory>
#include <string>
#include <vector>

class CTextStream : public CWnd {
public:
    // Whether creating the pane fills it from the store (the default). A holder that fills it
    // once the store is up turns this off, so the store is not read twice.
    void SetFillOnCreate(bool fill) { m_fillOnCreate = fill; }
    static constexpr UINT kListId = 6533;
    static constexpr DWORD kListStyle = 0x5000010C;  // child, visible, icons, one selection, auto-arranged
    static constexpr int kThumb = 90;
    static constexpr int kPreviewHeight = 240;
    static constexpr WPARAM kBarInsertImage = 7;

    CTextStream();
    ~CTextStream() override;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    // Where double-clicked pictures go; the application's main window unless set.
    void SetNotifyWindow(HWND window) { m_notify = window; }

    // Reloads every thumbnail (stopping a load that still runs first).
    void StartLoading();
    bool IsLoading() const { return m_loader.Running(); }
    // Waits for the loader and handles what it posted (tests, and before the pane goes).
    void FinishLoading();

    // Asks for picture files and stores them; how many were stored.
    int ImportImages();
    // Stores these files (UTF-8 or code page 936 paths, as the dialog gives them) as shared
    // pictures and reloads the list. Every path takes the next id, also one that is skipped for
    // its extension or because it does not load as a picture. How many were stored.
    int ImportFiles(const std::vector<CString>& paths);
    // Deletes every shared picture from the list and the store.
    void ClearImages();

    // The list's notice: 0 the selection moved to `index`, 1 `index` was double-clicked.
    LRESULT OnListNotify(WPARAM code, LPARAM index);

    // Where a picture of this size goes in its 90 x 90 square: the longer side 90 pixels,
    // the other in proportion, centred.
    static CRect ThumbnailBox(int width, int height);
    // The image type of a path by its last four characters (".JPG" 3, ".BMP" 1, ".PNG" 4,
    // ".GIF" 2, in any case); 0 for any other.
    static DWORD TypeOfPath(const CString& path);

    CMyFileDropListCtrl3& List() { return m_list; }
    CImageList& Thumbnails() { return m_images; }
    const std::vector<DWORD>& Ids() const { return m_ids; }
    const std::vector<DWORD>& Types() const { return m_types; }
    const CxImage* Current() const { return m_current.get(); }
    int CurrentIndex() const { return m_currentIndex; }
    int CurrentDecodes() const { return m_currentDecodes; }

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnDestroy();
    LRESULT OnRowsLoaded(WPARAM generation, LPARAM rows);
    LRESULT OnThumbnail(WPARAM generation, LPARAM thumbnail);
    DECLARE_MESSAGE_MAP()

private:
    struct Row {
        DWORD bid = 0;
        DWORD type = 0;
    };
    struct Decoded;
    void Load(int generation);
    void StopLoading();
    void DropPosted();
    // Empties the list and what it keeps of its items; pictures of a load begun before are
    // dropped when they arrive.
    void ForgetItems();
    void PlaceThumbnail(int index, const CRect& box, CxImage& picture);
    void ShowPicture(int index);
    void InsertPicture(int index);
    std::unique_ptr<CxImage> ReadPicture(int index) const;
    HWND Notify() const;

    CMyFileDropListCtrl3 m_list;
    CImageList m_images;
    // The bid and btype of every listed row, in list order; only this window's thread
    // touches them.
    std::vector<DWORD> m_ids;
    std::vector<DWORD> m_types;
    std::unique_ptr<CxImage> m_current;
    int m_currentIndex = -1;
    int m_currentDecodes = 0;
    HWND m_notify = nullptr;
    int m_generation = 0;
    // Last: the loader is stopped before anything it may read goes.
    PictureLoader m_loader;
    bool m_fillOnCreate = true;
};
