/*
 * Sets up a new sheet's heading look, its scroll-bar sizes from the system metrics, and its own
 * data store.
 */
#include "grid/CUGGridInfo.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiTypes.h"

CUGGridInfo::CUGGridInfo()
{
    m_hdgDefaults.SetBackColor(::GetSysColor(COLOR_BTNFACE));
    m_hdgDefaults.SetBorder(0x2000);
    m_hdgDefaults.SetAlignment(UG_ALIGNCENTER | UG_ALIGNVCENTER);
    m_vScrollWidth = ::GetSystemMetrics(SM_CXVSCROLL);
    m_hScrollHeight = ::GetSystemMetrics(SM_CYHSCROLL);
    // Points into this same object.
    m_defDataSource = &m_memDataSource;
    m_memDataSource.SetID(0);
}
