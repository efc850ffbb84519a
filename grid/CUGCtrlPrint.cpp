// The grid's printing calls: each forwards to the grid's print object, made on first use.
#include "grid/CUGCtrl.h"
#include "grid/CUGPrinter.h"

namespace {

CUGPrinter& Printer(CUGCtrl* ctrl, std::unique_ptr<CUGPrinter>& printer)
{
    if (!printer)
        printer = std::make_unique<CUGPrinter>(ctrl);
    return *printer;
}

} // namespace

int CUGCtrl::PrintInit(CDC* dc, int preview, int startCol, long startRow, int endCol, long endRow)
{
    return Printer(this, m_printer).PrintInit(dc, preview, startCol, startRow, endCol, endRow);
}

int CUGCtrl::PrintPage(CDC* dc, int page) { return Printer(this, m_printer).PrintPage(dc, page); }

int CUGCtrl::PrintSetOption(int option, long value) { return Printer(this, m_printer).PrintSetOption(option, value); }

int CUGCtrl::PrintGetOption(int option, long* value)
{
    return Printer(this, m_printer).PrintGetOption(option, value);
}
