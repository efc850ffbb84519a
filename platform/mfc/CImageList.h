/*
 * Wraps one image-list handle that the object owns and destroys in its destructor. Create,
 * Create-from-copy and Attach each destroy any list already held before taking the new one. Detach
 * gives the handle away so the destructor leaves it alone. The drag calls are static because the
 * underlying drag functions act on the drag begun by BeginDrag, not on a list passed to them.
 */
#pragma once
// The framework's image list: owns an HIMAGELIST (destroyed with the object).
#include "platform/controls/ImageList.h"
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CDC.h"
#include "platform/mfc/CWnd.h"

class CImageList {
public:
    CImageList() = default;
    // Copying is deleted because two objects holding one handle would both destroy it in their
    // destructors.
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    ~CImageList() { DeleteImageList(); }

    HIMAGELIST m_hImageList = nullptr;
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow)
    {
        // The old list is destroyed first, so a failed creation leaves the object empty and
        // returns FALSE rather than keeping the previous list.
        DeleteImageList();
        m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
        return m_hImageList != nullptr;
    }
    BOOL Create(CImageList* other)  // a copy of another list
    {
        DeleteImageList();
        // A null `other` destroys the current list and returns FALSE with nothing held.
        m_hImageList = other ? ImageList_Duplicate(other->m_hImageList) : nullptr;
        return m_hImageList != nullptr;
    }
    BOOL Attach(HIMAGELIST list)
    {
        // Takes ownership of `list`: the list held until now is destroyed and this one will be
        // destroyed with the object.
        DeleteImageList();
        m_hImageList = list;
        return list != nullptr;
    }
    HIMAGELIST Detach()
    {
        // After Detach the caller owns the handle; the destructor will no longer destroy it.
        HIMAGELIST list = m_hImageList;
        m_hImageList = nullptr;
        return list;
    }
    BOOL DeleteImageList()
    {
        // Returns FALSE when nothing is held, so repeated calls and the destructor after Detach do
        // nothing.
        if (!m_hImageList)
            return FALSE;
        ImageList_Destroy(m_hImageList);
        m_hImageList = nullptr;
        return TRUE;
    }

    // The colour marks the pixels that become transparent. A null bitmap passes a null handle
    // through. The result is the new image's index, or -1 on failure.
    int Add(CBitmap* bitmap, COLORREF mask) { return ImageList_AddMasked(m_hImageList, bitmap ? static_cast<HBITMAP>(*bitmap) : nullptr, mask); }
    int Add(CBitmap* bitmap, CBitmap* mask)
    {
        return ImageList_Add(m_hImageList, bitmap ? static_cast<HBITMAP>(*bitmap) : nullptr,
                             mask ? static_cast<HBITMAP>(*mask) : nullptr);
    }
    BOOL Replace(int index, CBitmap* bitmap, CBitmap* mask)
    {
        return ImageList_Replace(m_hImageList, index, bitmap ? static_cast<HBITMAP>(*bitmap) : nullptr,
                                 mask ? static_cast<HBITMAP>(*mask) : nullptr);
    }
    int Add(HICON icon) { return ImageList_AddIcon(m_hImageList, icon); }
    int Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon); }
    BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
    BOOL SetImageCount(UINT count) { return ImageList_SetImageCount(m_hImageList, count); }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    BOOL GetIconSize(int* cx, int* cy) const { return ImageList_GetIconSize(m_hImageList, cx, cy); }
    COLORREF SetBkColor(COLORREF color) { return ImageList_SetBkColor(m_hImageList, color); }
    BOOL Draw(CDC* dc, int index, POINT at, UINT style)
    {
        // A null device context draws nothing and gives FALSE.
        return dc ? ImageList_Draw(m_hImageList, index, dc->GetSafeHdc(), at.x, at.y, style) : FALSE;
    }

    BOOL BeginDrag(int index, CPoint hotSpot) { return ImageList_BeginDrag(m_hImageList, index, hotSpot.x, hotSpot.y); }
    static BOOL DragEnter(CWnd* lock, CPoint point) { return ImageList_DragEnter(lock ? lock->GetSafeHwnd() : nullptr, point.x, point.y); }
    static BOOL DragMove(CPoint point) { return ImageList_DragMove(point.x, point.y); }
    static BOOL DragLeave(CWnd* lock) { return ImageList_DragLeave(lock ? lock->GetSafeHwnd() : nullptr); }
    static BOOL DragShowNolock(BOOL show) { return ImageList_DragShowNolock(show); }
    static void EndDrag() { ImageList_EndDrag(); }
};
