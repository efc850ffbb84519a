#pragma once
// The saved-search pane of the left bar ("节点定位"): the searches saved from the locate page
// (table slook), each as its name and description. A double click asks the main frame to put
// the search back into the locate page (WM_FRAME_REQUEST 8 with the search's sid).
#include "sidebars/IconListPane.h"

class CTextNode : public IconListPane {
public:
    static constexpr WPARAM kRequestSavedSearch = 8;

    CTextNode();

    // Empties and refills the list from the saved searches.
    void LoadQueries();

protected:
    void Fill() override { LoadQueries(); }
};
