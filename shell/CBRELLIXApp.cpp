#include "shell/CBRELLIXApp.h"

#include "mapdoc/AutosaveFile.h"
#include "mapdoc/MapSettings.h"
#include "mapdoc/TiffStream.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/base/HeapReuse.h"
#include "platform/controls/MessageBox.h"
#include "platform/mfc/MessageMap.h"
#include "platform/shell/Processes.h"
#include "shell/CMainFrame.h"
#include "shell/CSaveAsDlg.h"
#include "shell/EarlyStart.h"
#include "shell/MapChildFrame.h"
#include "shell/ProgressAfterWait.h"
#include "pages/CChildFrame6.h"
#include "pages/CChildFrame7.h"
#include "pages/PageKinds.h"
#include "shell/RecoveryOffer.h"
#include "shell/RestartHandshake.h"
#include "shell/ShellIds.h"
#include "shell/ShellMessageBox.h"
#include "shell/ShellResources.h"
#include "shell/ShellServices.h"
#include "shell/StartPassword.h"
#include "sidebars/CTextDataBase.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/CTextDataBaseCore.h"
#include "store/StoreProblem.h"

#include <optional>
#include <utility>

using namespace shell;

BEGIN_MESSAGE_MAP(CBRELLIXApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, &CBRELLIXApp::OnFileNew)
    ON_COMMAND(ID_NEW_DOCUMENT, &CBRELLIXApp::OnNewDocument)
    ON_COMMAND(ID_NEW_TABLE, &CBRELLIXApp::OnNewTable)
    ON_COMMAND(ID_SHOW_SHORTCUTS, &CBRELLIXApp::OnShowShortcuts)
    ON_COMMAND(ID_SHOW_CALENDAR, &CBRELLIXApp::OnShowCalendar)
    ON_COMMAND(ID_SHOW_SUMMARY, &CBRELLIXApp::OnShowSummary)
    ON_COMMAND(ID_SHOW_LOCATE, &CBRELLIXApp::OnShowLocate)
    ON_COMMAND(ID_SHOW_RECENT, &CBRELLIXApp::OnShowRecent)
    ON_COMMAND(ID_SHOW_OPTIONS, &CBRELLIXApp::OnShowOptions)
    ON_COMMAND(ID_APP_ABOUT, &CBRELLIXApp::OnAppAbout)
    ON_COMMAND(ID_APP_EXIT, &CBRELLIXApp::OnAppExit)
END_MESSAGE_MAP()

namespace {

// The menu and accelerator resources of each child kind, in ChildKind order.
constexpr UINT kMenuIds[CBRELLIXApp::kKinds] = {IDR_MAPFRAME, 128, 128, 128, 128, IDR_DOCUMENT, IDR_TABLE, 128, 128};
constexpr UINT kAccelIds[CBRELLIXApp::kKinds] = {IDR_MAPFRAME, 128, 128, 128, 128, 128, 128, 128, 128};

} // namespace

CBRELLIXApp::CBRELLIXApp() : CWinApp("Quorvane.2") {}

CBRELLIXApp::~CBRELLIXApp()
{
    SetTiffMessageSink(nullptr);
    if (m_installedMessageBox && store::InstalledMessageBox() == &m_messageBox)
        store::InstallMessageBox(nullptr);
    for (HMENU menu : m_menus) {
        if (menu && ::IsMenu(menu))
            ::DestroyMenu(menu);
    }
}

CMainFrame* CBRELLIXApp::MainFrame() const { return dynamic_cast<CMainFrame*>(m_pMainWnd); }

void CBRELLIXApp::Step(const char* name)
{
    const auto now = std::chrono::steady_clock::now();
    m_stepTimes.emplace_back(name, std::chrono::duration<double, std::milli>(now - m_stepStart).count());
    m_stepStart = now;
}

BOOL CBRELLIXApp::InitInstance()
{
    m_stepTimes.clear();
    m_stepStart = std::chrono::steady_clock::now();
    // The large texts of a big map's saves and undo steps reuse the heap's memory (see there).
    HeapReuse::KeepFreedBlocks();
    // 1. A restarted instance waits until its predecessor has exited.
    const std::string commandLine = m_commandLine.empty() ? std::string(::GetCommandLine()) : m_commandLine;
    const bool restarted = IsRestartRequested(commandLine);
    if (restarted)
        WaitForPreviousInstance();
    Step("handshake");
    // 2. Resources; a store that cannot be used stops here, naming the cause, with its file
    // left as it is.
    AfxEnableControlContainer();
    RegisterShellResources();
    if (!store::InstalledMessageBox()) {
        store::InstallMessageBox(&m_messageBox);
        m_installedMessageBox = true;
    }
    // The TIFF and PDF writers say what went wrong in the program's message box. They run on
    // this thread only (the map's PDF export), so the box is shown where the message arises.
    SetTiffMessageSink([](const CString& title, const CString& text) {
        CWnd* main = AfxGetMainWnd();
        ShowMessageBox(main ? main->GetSafeHwnd() : nullptr, text, title, MB_OK | MB_ICONEXCLAMATION, CString());
    });
    // One running program per store: a second one says so and ends, before it reads the store.
    if (!TakeStoreLock(restarted))
        return FALSE;
    std::optional<StoreCheck> checked = m_earlyStart ? m_earlyStart->TakeStoreProbe() : std::nullopt;
    ShellLibrary checkedHere;
    StoreCheck check = checked ? *checked : checkedHere.ProbeStore();
    if (check.problem == store::StoreProblem::Damaged) {
        m_storeFailure = CString(check.text);
        if (!ResolveDamagedStore(check)) {
            m_startEnd = StartEnd::StoreFailed;
            return FALSE;
        }
        // The connection of the first check was closed with the damaged store.
        checked.reset();
        check = checkedHere.ProbeStore();
    }
    if (!check.Usable()) {
        m_storeFailure = CString(check.text);
        ShowMessageBox(nullptr, Gbk("无法打开数据库 Vidadara.mapx:\n") + m_storeFailure, Gbk("错误"), MB_ICONERROR,
                       CString());
        m_startEnd = StartEnd::StoreFailed;
        return FALSE;
    }
    m_storeFailure.Empty();
    // A store that can be read but not written is used, after the user has been told.
    if (store::DiagnoseStore(store::kStoreFileName) == store::StoreProblem::ReadOnly)
        ShowMessageBox(nullptr, store::StoreProblemText(store::StoreProblem::ReadOnly), Gbk("警告"), MB_ICONWARNING,
                       Gbk("确定"));
    Step("store probe");
    // 3. The main frame (its creation brings the store up). The connection the check opened
    // is the frame's, and everything the program reads and writes on this thread goes through it.
    auto* frame = new CMainFrame;
    if (checked)
        m_earlyStart->HandStoreTo(frame->Library());
    else
        frame->Library().TakeStoreFrom(checkedHere);
    m_pMainWnd = frame;
    if (!frame->LoadFrame(IDR_MAINFRAME, 0x00CF8000)) {
        m_pMainWnd = nullptr;
        m_startEnd = StartEnd::FrameFailed;
        return FALSE;
    }
    // The store file may be new by now (a first start made it, a backup was restored, a damaged
    // one was put aside): the lock moves to the file the program now uses.
    if (!m_storeLock.Follow() && m_storeLock.Current() == store::StoreLock::State::Held) {
        SayStoreInUse();
        frame->DestroyWindow();
        m_pMainWnd = nullptr;
        return FALSE;
    }
    Step("main frame and store");
    // 4. One menu and accelerator table per child kind, loaded when the first child of that
    // kind is made (KindResources): the first window shows none.
    Step("menus");
    // 6. The data folder, private to the user.
    frame->m_dataFolder = MapDataFolder();
    if (!PathFileExists(frame->m_dataFolder))
        CreateDirectoryPath(frame->m_dataFolder);
    Step("data folder");
    // 8, 9. Settings.
    const ShellLibrary& library = frame->Library();
    const int mapStyle = library.ReadSettingInt("select bvalue1 from binit where bid = 1");
    const CString fontFace = library.ReadSettingString("select bvalue2 from binit where bid = 2");
    const int floatMode = library.ReadSettingInt("select bvalue1 from binit where bid = 3");
    ApplyMapSettings(fontFace, mapStyle);
    m_floatWindowHidden = floatMode == 2;
    m_leftBarStartPage = library.ReadLeftBarStartPage();
    if (frame->DockedBars())
        frame->DockedBars()->SelectLeftBarPage(m_leftBarStartPage);
    Step("settings");
    // 10. The start-up password.
    if (!CheckStartPassword()) {
        frame->DestroyWindow();
        m_pMainWnd = nullptr;
        m_startEnd = StartEnd::PasswordRefused;
        return FALSE;
    }
    Step("password");
    // 11. Autosave files left by the last run.
    const bool recoveryOffered = OfferRecovery();
    Step("recovery");
    // 12. The sticky-notes window in place of the main window when the start mode asks for it
    // and nothing was left to recover; leaving it by its exit button ends the program.
    if (!recoveryOffered && library.ReadStartMode() == 1 && frame->Services()) {
        if (!m_floatWindowHidden)
            frame->Services()->ShowFloatWindow();  // its double click leads back
        if (frame->Services()->RunStartupStickyMode() == IDOK) {
            frame->PostMessage(WM_CLOSE);
            m_startEnd = StartEnd::StickyNotesExit;
            return FALSE;
        }
    }
    // 13. Shown, the bars' buttons in their states from the first picture on (save, undo and
    // redo disabled while no map is open) rather than from the first idle moment after it.
    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    frame->ShowWindow(m_showMaximized ? SW_SHOWMAXIMIZED : SW_SHOW);
    frame->UpdateWindow();
    // The floating window comes once the main window is on the screen.
    if (!m_floatWindowHidden && frame->Services())
        frame->PostMessage(WM_SHOW_FLOAT_WINDOW);
    Step("show");
    m_startEnd = StartEnd::Shown;
    return TRUE;
}

int CBRELLIXApp::ExitInstance()
{
    const int code = CWinApp::ExitInstance();
    // The store is let go before the successor of a restart may go on.
    m_storeLock.Release();
    ReleaseRestartMutex();
    return code;
}

bool CBRELLIXApp::TakeStoreLock(bool restarted)
{
    if (m_earlyStart)
        m_earlyStart->HandStoreLockTo(m_storeLock);
    // A restarted program's predecessor lets go of the store as it ends.
    if (m_storeLock.Current() == store::StoreLock::State::NotTaken)
        m_storeLock.Take(restarted ? kRestartLockWaitMs : 0);
    if (m_storeLock.Current() != store::StoreLock::State::HeldElsewhere)
        return true;
    SayStoreInUse();
    return false;
}

void CBRELLIXApp::SayStoreInUse()
{
    CString text = store::StoreProblemText(store::StoreProblem::InUse);
    if (m_storeLock.HolderId() > 0) {
        CString holder;
        holder.Format(" (%d)", m_storeLock.HolderId());
        text = text.Left(text.GetLength() - 1) + holder + ".";
    }
    m_storeFailure = text;
    ShowMessageBox(nullptr, text + Gbk("\n一个资料库同时只能由一个程序使用, 这个程序将退出."), Gbk("提示"), MB_ICONINFORMATION,
                   Gbk("确定"));
    m_startEnd = StartEnd::StoreInUse;
}

bool CBRELLIXApp::ResolveDamagedStore(const StoreCheck& check)
{
    const bool backup = CTextDataBaseCore::HasBackup();
    CString text = CString(check.text) + "\n";
    text += backup ? Gbk("选择[恢复备份]用备份文件替换它, 选择[新建资料库]从一个新的资料库开始, 选择[退出]不做任何改动.")
                   : Gbk("选择[新建资料库]从一个新的资料库开始, 选择[退出]不做任何改动.");
    text += Gbk("\n损坏的文件会改名留存, 不会被删除或写入.");
    // The default (also what the countdown takes) is to quit, changing nothing.
    const int answer = ShowMessageBox(nullptr, text, Gbk("资料库已损坏"), backup ? MB_DEFBUTTON3 : MB_DEFBUTTON2,
                                      backup ? Gbk("恢复备份\n新建资料库\n退出") : Gbk("新建资料库\n退出")) &
                       0xFF;
    const bool restore = backup && answer == store::kCustomButton1;
    const bool fresh = answer == (backup ? store::kCustomButton2 : store::kCustomButton1);
    if (!restore && !fresh)
        return false;
    m_damagedStoreKeptAs = CTextDataBaseCore::PutDamagedStoreAside();
    if (m_damagedStoreKeptAs.IsEmpty()) {
        ShowMessageBox(nullptr, CString(check.text) + Gbk("\n损坏的文件无法改名, 资料库保持原样."), Gbk("错误"), MB_ICONERROR,
                       CString());
        return false;
    }
    if (restore)
        CTextDataBaseCore::RestoreBackupFile();
    return true;
}

bool CBRELLIXApp::CheckStartPassword()
{
    CMainFrame* frame = MainFrame();
    const CString stored = frame->Library().ReadStartPassword();
    if (stored.IsEmpty())
        return true;
    // A wrong password is said, and the user tries again (the default) or quits; closing the
    // password dialog quits at once.
    for (;;) {
        CPwdDlg dialog(frame);
        if (dialog.DoModal() != IDOK)
            return false;
        if (shell::CheckStartPassword(stored, dialog.m_strText)) {
            if (!IsHashedPassword(stored)) {
                // A value kept in clear by an older version: from now on only its hash is kept.
                const CString hashed = HashStartPassword(dialog.m_strText);
                if (!hashed.IsEmpty())
                    frame->Library().WriteStartPassword(hashed);
            }
            return true;
        }
        const int answer = ShowMessageBox(frame->m_hWnd, Gbk("口令不正确.\n选择[重试]重新输入口令, 选择[退出]结束程序."),
                                          Gbk("提示"), 0, Gbk("重试\n退出")) &
                           0xFF;
        if (answer != store::kCustomButton1)
            return false;
    }
}

bool CBRELLIXApp::OfferRecovery()
{
    CMainFrame* frame = MainFrame();
    // What a killed program was writing is only part of a file: it can be recovered from no more.
    AutosaveFile::RemoveUnfinishedWrites(frame->m_dataFolder);
    RecoveryOffer offer(frame->m_dataFolder, frame->Library());
    if (offer.Files().empty())
        return false;
    const int answer = ShowMessageBox(frame->m_hWnd, offer.Question(), Gbk("提示"), MB_DEFBUTTON3, Gbk("是\n否\n取消")) & 0xFF;
    m_recoveryAnswer = answer;
    for (size_t i = 0; i < offer.Files().size(); ++i) {
        // A file whose map could not be read stays for a later start.
        const CString path(codepage::Utf8ToGbk(offer.Files()[i].path.string()));
        const bool gone = (answer == store::kCustomButton1 && OpenMapFile(path)) || answer == store::kCustomButton2;
        offer.Settle(i, gone);
    }
    return true;
}

// ---- children --------------------------------------------------------------------------------

void CBRELLIXApp::KindResources(int kind, HMENU& menu, HACCEL& accel)
{
    if (!m_menus[kind])
        m_menus[kind] = ::LoadMenu(nullptr, MAKEINTRESOURCE(kMenuIds[kind]));
    if (!m_accels[kind])
        m_accels[kind] = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(kAccelIds[kind]));
    menu = m_menus[kind];
    accel = m_accels[kind];
}

MapChildFrame* CBRELLIXApp::NewMapChild()
{
    CMainFrame* frame = MainFrame();
    if (!frame)
        return nullptr;
    HMENU menu = nullptr;
    HACCEL accel = nullptr;
    KindResources(kMap, menu, accel);
    auto* child = dynamic_cast<MapChildFrame*>(
        frame->CreateNewChild(RUNTIME_CLASS(MapChildFrame), IDR_MAPFRAME, menu, accel));
    // The map's node symbols are drawn with the pictures of the left bar's palettes.
    if (child)
        child->View().Canvas().Painter().SymbolIcon = [](int symbol, std::uint32_t* pixels) {
            auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
            return main && main->DockedBars() && main->DockedBars()->SymbolPixels(symbol, pixels);
        };
    return child;
}

void CBRELLIXApp::OnFileNew()
{
    CMainFrame* frame = MainFrame();
    MapChildFrame* child = NewMapChild();
    if (!child || !frame->OnNewMap(child))
        return;
    child->Document().CommitChange(1);
}

CMDIChildWnd* CBRELLIXApp::NewPageChild(UINT command)
{
    CMainFrame* frame = MainFrame();
    const pages::PageKind* kind = pages::PageKindByCommand(command);
    if (!frame || !kind)
        return nullptr;
    // The page kinds are numbered 2..9 in the order of the child kinds after the map.
    const int child = kind->number - 1;
    if (child <= kMap || child >= kKinds)
        return nullptr;
    HMENU menu = nullptr;
    HACCEL accel = nullptr;
    KindResources(child, menu, accel);
    return frame->CreateNewChild(kind->frameClass, 128, menu, accel);
}

void CBRELLIXApp::OnNewDocument()
{
    if (auto* child = dynamic_cast<CChildFrame6*>(NewPageChild(ID_NEW_DOCUMENT)))
        MainFrame()->OnNewDocument(child);
}

void CBRELLIXApp::OnNewTable()
{
    if (auto* child = dynamic_cast<CChildFrame7*>(NewPageChild(ID_NEW_TABLE)))
        MainFrame()->OnNewTable(child);
}

void CBRELLIXApp::ShowToolPage(UINT command)
{
    CMainFrame* frame = MainFrame();
    const pages::PageKind* kind = pages::PageKindByCommand(command);
    if (!frame || !kind)
        return;
    // A tool page exists once: a second command brings its tab forward.
    if (auto* open = dynamic_cast<CPageFrame*>(frame->FindFrameBySid(kind->itemId))) {
        frame->ActivateTab(&open->View());
        return;
    }
    if (CMDIChildWnd* child = NewPageChild(command))
        frame->OnNewToolPage(child, kind->itemId, kind->Caption());
}

void CBRELLIXApp::OnShowShortcuts() { ShowToolPage(ID_SHOW_SHORTCUTS); }
void CBRELLIXApp::OnShowCalendar() { ShowToolPage(ID_SHOW_CALENDAR); }
void CBRELLIXApp::OnShowSummary() { ShowToolPage(ID_SHOW_SUMMARY); }
void CBRELLIXApp::OnShowLocate() { ShowToolPage(ID_SHOW_LOCATE); }
void CBRELLIXApp::OnShowRecent() { ShowToolPage(ID_SHOW_RECENT); }
void CBRELLIXApp::OnShowOptions() { ShowToolPage(ID_SHOW_OPTIONS); }

void CBRELLIXApp::OnAppExit()
{
    if (m_pMainWnd)
        m_pMainWnd->PostMessage(WM_CLOSE);
}

void CBRELLIXApp::OnAppAbout()
{
    CAboutDlg dialog(m_pMainWnd);
    dialog.DoModal();
}

bool CBRELLIXApp::NewMapTabWithText(int id, const CString& name, CString content, int kind,
                                    shell::ProgressAfterWait* wait)
{
    CMainFrame* frame = MainFrame();
    if (!frame)
        return false;
    if (kind == 0) {
        std::optional<shell::ProgressAfterWait> ownWait;
        if (!wait && content.GetLength() >= MapChildFrame::kReadApartBytes)
            wait = &ownWait.emplace(Gbk("打开"), Gbk("正在打开..."));
        MapChildFrame* child = NewMapChild();
        if (!child || !frame->OnOpenMap(child, id, name, content, true, wait))
            return false;
        // A salvaged map is not what the stored text reads as: its first step is written now.
        if (child->m_storedTextUnread)
            child->Document().CommitChange(1);
        else
            child->Document().CommitOpened(std::move(content));
        if (wait)
            child->DrawReadMap(*wait);
        return true;
    }
    CMDIChildWnd* child = NewPageChild(kind == 1 ? ID_NEW_DOCUMENT : ID_NEW_TABLE);
    return child && frame->OnOpenTextItem(child, id, name, content);
}

bool CBRELLIXApp::OpenMapFile(const CString& path)
{
    CMainFrame* frame = MainFrame();
    MapChildFrame* child = NewMapChild();
    if (!child || !frame->OnNewMap(child))
        return false;
    if (!child->Document().LoadMapXmlFile(path)) {
        child->DestroyWindow();
        return false;
    }
    // The map goes back to the library item it was stored as (before its first step is written,
    // so that the new autosave file names the item too).
    frame->OnRecoveredMap(child);
    child->Document().CommitChange(1);
    // Recovered edits were never saved: the map counts as changed until it is.
    child->SetModified(true);
    frame->MarkTabModified(&child->View());
    return true;
}

void CBRELLIXApp::OpenMapBuffer(int id)
{
    CMainFrame* frame = MainFrame();
    if (!frame)
        return;
    if (id > kBuiltInTemplateFloor) {
        // A built-in template: a new map that the map view fills with the plan of that number.
        MapChildFrame* child = NewMapChild();
        if (!child || !frame->OnNewMap(child))
            return;
        child->View().Canvas().BuildDatePlanMap(id);
        child->Document().CommitChange(1);
        return;
    }
    // The new map takes its id from the map counter, as a new map.
    const int fresh = frame->FreshId(ItemKind::Map);
    if (fresh <= 0)
        return;
    Database db(frame->Library().StorePath().c_str());
    Query q(db);
    CString name;
    CString xml;
    if (q.get_result("select sname, sxml from sbuff where sid = ?", {id}) && q.next_row()) {
        name = q.column_text(0);
        xml = CString(q.column_view(1));  // every byte: a damaged text is read as far as it goes
    }
    q.release_result();
    if (!xml.IsEmpty())
        NewMapTabWithText(fresh, name, std::move(xml), 0);
}
