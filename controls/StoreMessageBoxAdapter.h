#pragma once
// The store's questions (the offer to restore a backup of the library) shown through the
// program's message box. The application installs one at start-up with
// store::InstallMessageBox.
#include "store/StoreMessageBox.h"

class StoreMessageBoxAdapter : public store::MessageBoxHost {
public:
    int XMessageBox(void* owner, const CString& text, const CString& caption, UINT style,
                    const store::MessageBoxParams& params) override;
};
