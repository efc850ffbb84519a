#pragma once
// What a data source asks of the grid it serves: the grid's extent, how two cells compare when
// sorting, and the columns' translations to data columns. The grid implements it; a source
// without a grid uses these defaults (its own extent, identity translations, default order).
class CUGCell;

class CUGDataSourceHost {
public:
    virtual ~CUGDataSourceHost() = default;

    // The grid's row and column counts; negative when the grid leaves it to the source.
    virtual long GetNumberRows() const { return -1; }
    virtual int GetNumberCols() const { return -1; }

    // Negative, zero or positive order of two cells; flag 2 sorts descending.
    virtual int OnSortEvaluate(CUGCell* cell1, CUGCell* cell2, int flags);

    // The grid column whose translation is `col`, or `col` itself when none is.
    virtual int FindColByTranslation(int col) const { return col; }
    // Adds `delta` to every translation that is at least `from`.
    virtual void ShiftColTranslations(int from, int delta) { (void)from; (void)delta; }

    // The host that every source without a grid falls back to.
    static CUGDataSourceHost& Default();
};
