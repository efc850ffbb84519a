/*
 * Gives out-of-line default bodies for the data source's host lookup, search, paging and edit
 * hooks. Host() always yields a reference: the one set by SetHost, or else the shared default
 * host. Each default leaves its pointer and out parameters untouched.
 */
#include "grid/CUGDataSource.h"

#include "grid/CUGCell.h"
#include "grid/CUGDataSourceHost.h"


// With no host set, CUGDataSourceHost::Default() is returned, so callers never get a null
// reference.
CUGDataSourceHost& CUGDataSource::Host() const { return m_host ? *m_host : CUGDataSourceHost::Default(); }

int CUGDataSource::FindFirst(CString* text, int* col, long* row, long flags)
{
    (void)text; (void)col; (void)row; (void)flags;
    return -1;
}

int CUGDataSource::FindNext(CString* text, int* col, long* row, int flags)
{
    (void)text; (void)col; (void)row; (void)flags;
    return -1;
}

int CUGDataSource::OnHitBottom(long numRows, long rowsPastEnd, long* rowsFound)
{
    (void)numRows; (void)rowsPastEnd; (void)rowsFound;
    // rowsFound is not written, so a caller must not read it after -1.
    return -1;
}

int CUGDataSource::OnCanMove(int oldCol, long oldRow, int newCol, long newRow)
{
    (void)oldCol; (void)oldRow; (void)newCol; (void)newRow;
    return 1;
}

int CUGDataSource::OnEditStart(int col, long row, CUGEditBase** editor)
{
    (void)col; (void)row; (void)editor;
    // The editor pointer is left as given, so whatever editor the caller passed in is kept.
    return 1;
}

int CUGDataSource::OnEditVerify(int col, long row, CUGEditBase* editor, unsigned int* key)
{
    (void)col; (void)row; (void)editor; (void)key;
    return 1;
}

int CUGDataSource::OnEditFinish(int col, long row, CUGEditBase* editor, const char* text, int cancelFlag)
{
    (void)col; (void)row; (void)editor; (void)text; (void)cancelFlag;
    return 1;
}

int CUGDataSource::OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow)
{
    (void)oldCol; (void)oldRow; (void)newCol; (void)newRow;
    return 1;
}
