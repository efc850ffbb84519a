/*
 * A data source is given a host and an integer id, and the grid's cell and edit operations are
 * declared as virtual members. Subclasses override the members they support; any member not
 * overridden keeps the default from this header or CUGDataSource.cpp. Most calls return an int
 * status. The On… members are notifications and permission checks, and some return values through
 * pointer parameters.
 */
#pragma once
// Stores or supplies the cells of a grid. The base answers every operation with "not
// supported" (-1) and lets every move and edit through.
#include "platform/base/CString.h"

class CUGCell;
class CUGDataSourceHost;
class CUGEditBase;

// Find flags.
constexpr int UG_FIND_PARTIAL = 1;
constexpr int UG_FIND_CASEINSENSITIVE = 2;
constexpr int UG_FIND_UP = 4;
constexpr int UG_FIND_ALLCOLUMNS = 8;
// Sort flag.
constexpr int UG_SORT_DESCENDING = 2;

class CUGDataSource {
public:
    virtual ~CUGDataSource() = default;

    // The pointer is only stored; the defaulted destructor does not delete it.
    void SetHost(CUGDataSourceHost* host) { m_host = host; }
    CUGDataSourceHost& Host() const;
    void SetID(int id) { m_id = id; }
    int GetID() const { return m_id; }

    virtual long GetLastRowIndex() { return -1; }
    virtual int InsertRow(long row) { (void)row; return -1; }
    virtual int InsertCol(int col) { (void)col; return -1; }
    virtual int DeleteRow(long row) { (void)row; return -1; }
    virtual int DeleteCol(int col) { (void)col; return -1; }
    virtual int DeleteCell(int col, long row) { (void)col; (void)row; return -1; }
    virtual int Empty() { return -1; }
    virtual int GetCell(int col, long row, CUGCell* cell) { (void)col; (void)row; (void)cell; return -1; }
    virtual int SetCell(int col, long row, CUGCell* cell) { (void)col; (void)row; (void)cell; return -1; }
    virtual int FindFirst(CString* text, int* col, long* row, long flags);
    virtual int FindNext(CString* text, int* col, long* row, int flags);
    // The array overload sorts by count columns in order; the single-column overload takes one
    // column.
    virtual int SortBy(int* cols, int count, int flags) { (void)cols; (void)count; (void)flags; return -1; }
    virtual int SortBy(int col, int flags) { (void)col; (void)flags; return -1; }

    virtual int OnHitBottom(long numRows, long rowsPastEnd, long* rowsFound);
    virtual void OnRowChange(long oldRow, long newRow) { (void)oldRow; (void)newRow; }
    virtual void OnColChange(int oldCol, int newCol) { (void)oldCol; (void)newCol; }
    virtual int OnCanMove(int oldCol, long oldRow, int newCol, long newRow);
    virtual int OnEditStart(int col, long row, CUGEditBase** editor);
    virtual int OnEditVerify(int col, long row, CUGEditBase* editor, unsigned int* key);
    virtual int OnEditFinish(int col, long row, CUGEditBase* editor, const char* text, int cancelFlag);
    virtual int OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow);
    virtual int FindPrevTextCol(int* col, long row) { (void)col; (void)row; return -1; }

private:
    // Null until SetHost is called; Host() then supplies the default host.
    CUGDataSourceHost* m_host = nullptr;
    // Stays -1 until SetID assigns an id.
    int m_id = -1;
};
