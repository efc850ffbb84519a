#pragma once
// The grid of the options page: every setting is a row with its description on the left and
// its value on the right, either a drop list or a text edited in place. A change is written
// to the store at once (the settings row of ainit, rows 1 to 3 of binit); a choice outside a
// setting's list is refused and changes nothing. The start-up password is taken twice and,
// when both agree, kept as a salted hash; a disagreement shows a red "*" beside it.
#include "grid/CUGCtrl.h"
#include "grid/CUGEdit.h"
#include "store/Query.h"

#include <vector>

class CUGEditBase;

class MyCug2 : public CUGCtrl {
public:
    // The parameters that tell the value cells apart.
    static constexpr long kStartMode = 1011;
    static constexpr long kLeftBarPage = 1013;
    static constexpr long kPassword = 1004;
    static constexpr long kPasswordAgain = 1014;
    static constexpr long kBlinking = 1012;
    static constexpr long kTopicBorder = 1001;
    static constexpr long kMapFont = 1002;
    static constexpr long kFloatWindow = 1003;
    static constexpr long kCloudProvider = 1022;
    static constexpr long kCloudName = 1017;
    static constexpr long kCloudUser = 1018;
    static constexpr long kCloudPassword = 1019;
    static constexpr long kCloudDirectory = 1021;
    static constexpr int kValueCol = 5;
    static constexpr long kPasswordRow = 11;
    static constexpr int kMismatchCol = 8;
    // The window id of the page's own in-cell editor (passwords, aligned texts).
    static constexpr UINT kOwnEditId = 320001;

    MyCug2();
    ~MyCug2() override;

    // Reads the settings and lays out the form.
    void LoadOptions();
    // Another store took the place of the one the form was read from: a value being typed and
    // a first password entry waiting for its second are dropped unwritten, and the form shows
    // the new store's settings.
    void StoreReplaced();
    // Runs one statement with its bound values in its own store connection.
    bool RunSql(const char* sql, const SqlParams& params = {});
    // Runs `update` when the counting query finds a row, else `insert`, with the same values.
    bool RunUpsert(const char* count, const char* update, const char* insert, const SqlParams& params = {});

    // The row of the value cell with parameter `param`, -1 for none.
    static long RowOf(long param);
    // The choices of a drop-list setting, in order (code page 936); empty for a text setting.
    static std::vector<CString> Choices(long param);
    // Stores a choice made in a drop list; false (nothing stored) for a text outside its list.
    bool StoreChoice(long param, const CString& text);
    // Stores an edited text.
    void StoreText(long param, const CString& text);

    // The edit-control style the last in-place edit asked for (ES_PASSWORD, ES_RIGHT, ES_CENTER).
    DWORD EditStyle() const { return m_editStyle; }
    // The page's own single-line editor: it takes the edits that ask for a style, a password
    // shown as stars while it is typed among them.
    CUGEdit& OwnEditor() { return m_ownEdit; }

    void OnSetup() override;
    int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) override;
    int OnEditStart(int col, long row, CUGEditBase** edit) override;
    int OnEditFinish(int col, long row, CUGEditBase* edit, const char* text, BOOL cancelFlag) override;
    void OnSetCell(int col, long row, CUGCell* cell) override;
    void OnKeyDown(UINT* vcKey, BOOL processed) override;
    void OnDClicked(int col, long row, RECT* rect, POINT* point, BOOL processed) override;
    void OnCharDown(UINT* vcKey, BOOL processed) override;
    int OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow) override;
    COLORREF GetDefaultBackColor(int section) override;

private:
    long ParamAt(int col, long row);
    bool IsDropList(int col, long row);
    void ClearPrompt(int col, long row);
    void LayOutHeading(long row, const char* text);
    void LayOutSetting(long row, long lastRow, const char* description, long param, const CString& value);
    void SetMismatchMark(bool shown);
    bool StoreSetting(const char* column, const SqlParam& value);
    // The own editor made ready for an edit of `style`; null when it cannot be made.
    CUGEditBase* StyledEditor(DWORD style);

    CFont* m_defaultFont = nullptr;  // owned by the grid's font list
    CFont* m_headingFont = nullptr;
    CString m_pendingPassword;
    DWORD m_editStyle = 0;
    CUGEdit m_ownEdit;
};
