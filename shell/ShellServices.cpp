#include "shell/ShellServices.h"

#include "controls/CProgressWnd.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/gdi/ResourceLoading.h"
#include "platform/controls/MessageBox.h"
#include "platform/mfc/CFileDialog.h"
#include "shell/CBRELLIXApp.h"
#include "shell/CMainFrame.h"
#include "shell/MapChildFrame.h"
#include "shell/RestartHandshake.h"
#include "shell/ShellIds.h"
#include "shell/ShellMessageBox.h"
#include "shell/TrayIds.h"
#include "shell/SideBars.h"
#include "sidebars/CMyBarRight.h"
#include "sidebars/CTextDataBase.h"
#include "sidebars/CTextPool.h"
#include "sidebars/CThinkingList.h"
#include "store/StoreMessageBox.h"

#include <cstdlib>

namespace shell {

namespace {

ShellServices::StickyNotesRunner& DefaultNotesRunner()
{
    static ShellServices::StickyNotesRunner runner;
    return runner;
}

// The program's sticky-notes window, owned by the main frame; once up it is the floating
// window's target.
INT_PTR RunThinkingList(CMainFrame& frame)
{
    CThinkingList notes(&frame);
    notes.SetAttachHandler([&frame, &notes](HWND) { frame.AttachThinkingList(&notes); });
    return notes.DoModal();
}
constexpr int kLeftBarSymbolPage = 5;
constexpr int kLeftBarTemplatePage = 9;

// The files an open dialog returned, as UTF-8 paths.
std::vector<std::string> ChosenFiles(const CFileDialog& dialog)
{
    std::vector<std::string> files;
    for (POSITION pos = dialog.GetStartPosition(); pos;)
        files.push_back(files::NativePath(dialog.GetNextPathName(pos).view()));
    return files;
}

std::vector<std::string> AskForFiles(CWnd* owner, const char* filterUtf8)
{
    const CString filter = Gbk(filterUtf8);
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR | OFN_HIDEREADONLY,
                       filter.GetString(), owner);
    if (dialog.DoModal() != IDOK)
        return {};
    return ChosenFiles(dialog);
}

} // namespace

ShellServices::ShellServices(CMainFrame& frame)
    : m_frame(frame), m_float(&frame),
      m_runNotes(DefaultNotesRunner() ? DefaultNotesRunner() : StickyNotesRunner(&RunThinkingList)),
      m_restart(&RestartApplication)
{
}

void ShellServices::SetDefaultStickyNotesRunner(StickyNotesRunner runner) { DefaultNotesRunner() = std::move(runner); }

INT_PTR ShellServices::RunStartupStickyMode()
{
    if (!m_runNotes)
        return IDCANCEL;
    m_frame.m_stickyMode = 1;
    const INT_PTR result = m_runNotes(m_frame);
    m_float.SetTarget(nullptr);
    if (result != IDOK)
        m_frame.Bars().RefreshNotePane();
    m_frame.m_stickyMode = 0;
    return result;
}

ShellServices::~ShellServices() = default;

void ShellServices::Create()
{
    RegisterTrayResources();
    HICON icon = static_cast<HICON>(::LoadImage(nullptr, MAKEINTRESOURCE(IDI_TRAY), IMAGE_ICON, 16, 16, 0));
    const CString slogan = Gbk("方法改变未来,想法推动创造.");
    m_tray.Create(nullptr, WM_TRAY_CALLBACK, slogan, icon, kTrayIconId, FALSE, slogan, "Quorvane 2.1", NIIF_INFO, 10);
    m_tray.SetTargetWnd(&m_frame);
    m_tray.SetMenuDefaultItem(0, TRUE);
    // The floating window is made when it is first shown.
}

void ShellServices::ShowFloatWindow()
{
    if (!m_float.m_hWnd && !m_float.CreateFloat())
        return;
    m_float.ShowWindow(SW_SHOWNOACTIVATE);
    ::SetWindowPos(m_float.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void ShellServices::HideFloatWindow()
{
    if (m_float.m_hWnd)
        m_float.ShowWindow(SW_HIDE);
}

StoreMaintenance ShellServices::Maintenance() const { return StoreMaintenance(m_frame.Library().StorePath()); }

void ShellServices::Warn(const char* text)
{
    ShowMessageBox(m_frame.m_hWnd, Gbk(text), Gbk("警告"), kWarningStyle, Gbk("取消"));
}

void ShellServices::OfferRestart(const char* text, UINT style)
{
    const int answer =
        ShowMessageBox(m_frame.m_hWnd, Gbk(text), Gbk("提示"), style, Gbk("立刻重启Quorvane.2\n忽略")) & 0xFF;
    if (answer == store::kCustomButton2 || !m_restart)
        return;
    // The new instance is started as the close goes through, not before: a close kept back by
    // unsaved items leaves no instance waiting, and the restart can be asked for again.
    m_frame.CloseToRestart(m_restart);
}

// ---- maintenance --------------------------------------------------------------------------------

void ShellServices::MaintenanceCommand(UINT id)
{
    switch (id) {
    case ID_LOAD_SAMPLES: LoadSamples(); break;
    case ID_DELETE_SAMPLES: DeleteSamples(); break;
    case ID_DELETE_ALL_DATA: DeleteAllData(); break;
    case ID_SAVE_AS_TEMPLATE: OnSaveAsTemplate(); break;
    case ID_IMPORT_CUSTOM_ICONS: OnImportCustomIcons(); break;
    case ID_CLEAR_CUSTOM_ICONS: OnClearCustomIcons(); break;
    case ID_IMPORT_SHARED_IMAGES: OnImportSharedImages(); break;
    case ID_CLEAR_SHARED_IMAGES: OnClearSharedImages(); break;
    case ID_CLOUD_BACKUP: OnCloudBackup(); break;
    case ID_CLOUD_RESTORE: OnCloudRestore(); break;
    default: break;
    }
}

void ShellServices::LoadSamples()
{
    const SampleLoad result = Maintenance().LoadSamples(StoreMaintenance::FindSampleStore());
    if (result != SampleLoad::Loaded) {
        Warn("没有合法的Quorvane.2样本文件(sample.qvs) 或者\n 样本文件中无数据!");
        return;
    }
    OfferRestart("必须重启Quorvane.2才能激活样本数据!", MB_DEFBUTTON2);
}

void ShellServices::DeleteSamples()
{
    Maintenance().DeleteSamples();
    m_frame.Bars().LibraryRowsDeleted();
}

void ShellServices::DeleteAllData()
{
    Maintenance().DeleteAllData();
    m_frame.Bars().LibraryRowsDeleted();
}

void ShellServices::OnSaveAsTemplate()
{
    MapChildFrame* map = m_frame.ActiveMapFrame();
    if (!map)
        return;
    CString name = map->Document().GetTitleText();
    const int lineEnd = name.Find('\n');
    if (lineEnd >= 0)
        name = name.Left(lineEnd);
    name.TrimRight("\r");
    if (name.IsEmpty()) {
        Warn("名称为空!");
        return;
    }
    // The library pane gives the template its id and the map's keywords as its description;
    // the template pane stores it.
    CTextDataBase* library = m_frame.DockedBars() ? m_frame.DockedBars()->Library() : nullptr;
    if (!library)
        return;
    const int id = m_frame.GetChildFrameId(map);
    const int sid = library->NextQid();
    if (sid <= 0 || !CTextPool::StoreTemplate(sid, name, library->LoadMapText(id), map->Document().ExportMapXml())) {
        Warn("无法保存模板!");
        return;
    }
    // The user sees the template where it is kept: the left bar's template page lists it.
    m_frame.Bars().ReloadTemplates();
    m_frame.Bars().SelectLeftBarPage(kLeftBarTemplatePage);
}

void ShellServices::OnImportCustomIcons()
{
    const std::vector<std::string> files = AskForFiles(&m_frame, "ICON Files: (*.ico)|*.ico||");
    if (files.empty())
        return;
    std::vector<CString> paths;
    for (const std::string& file : files)
        paths.emplace_back(codepage::Utf8ToGbk(file));
    CMyBarRight::ReplaceSymbolIcons(paths);
    m_frame.Bars().FillCustomSymbols();
    m_frame.Bars().SelectLeftBarPage(kLeftBarSymbolPage);
}

void ShellServices::OnClearCustomIcons() { CMyBarRight::ClearSymbolIcons(); }

void ShellServices::OnImportSharedImages()
{
    // The shared-image pane imports and shows them; without the pane the store takes them alone.
    if (m_frame.Bars().ImportSharedImages())
        return;
    const std::vector<std::string> files =
        AskForFiles(&m_frame, "所有图像文件(*.jpg;*.bmp;*.png;*.gif)|*.jpg;*.bmp;*.png;*.gif||");
    if (files.empty())
        return;
    Maintenance().ImportSharedImages(files);
    m_frame.Bars().ReloadSharedImages();
}

void ShellServices::OnClearSharedImages()
{
    if (m_frame.Bars().ClearSharedImages())
        return;
    Maintenance().ClearSharedImages();
    m_frame.Bars().ReloadSharedImages();
}

// ---- cloud ------------------------------------------------------------------------------------------

void ShellServices::OnCloudBackup() { RunCloud(CloudAction::Backup); }

void ShellServices::OnCloudRestore() { RunCloud(CloudAction::Restore); }

void ShellServices::RunCloud(CloudAction action)
{
    const CloudSettings settings = ReadCloudSettings(m_frame.Library());
    if (settings.name.IsEmpty() || settings.user.IsEmpty() || settings.password.IsEmpty() ||
        settings.parameter.IsEmpty()) {
        Warn("未设置完整的云存储访问信息!");
        return;
    }
    if (settings.name != kCloudService) {
        Warn("不支持的云存储服务, 当前仅支持SUGARSYNC!");
        return;
    }
    const std::string tool = CloudToolPath();
    if (!IsUsableTool(tool)) {
        Warn("未发现云存储管理工具vaporlink.exe, 请检查目录或到官网下载!");
        return;
    }
    // The wait shows a progress window whose Cancel ends the tool; the main window takes no
    // input meanwhile, so no second transfer can start.
    if (m_cloudRunning)
        return;
    m_cloudRunning = true;
    CProgressWnd progress;
    const bool shown = !m_cloudPoll && progress.Create(&m_frame, Gbk("云存储"));
    if (shown) {
        progress.SetText("%s", Gbk("正在进行...").GetString());
        progress.GoModal(&m_frame);
    }
    CloudPoll poll = m_cloudPoll;
    if (!poll) {
        poll = [&] {
            if (!shown)
                return true;
            progress.PeekAndPump();
            return progress.Cancelled() == FALSE;
        };
    }
    // What the open items came from, read before a restore replaces the store.
    const std::vector<CMainFrame::OpenItemRow> before =
        action == CloudAction::Restore ? m_frame.OpenItemRows() : std::vector<CMainFrame::OpenItemRow>();
    auto* app = dynamic_cast<CBRELLIXApp*>(AfxGetApp());
    CloudTransfer transfer(m_frame.Library().StorePath(), tool);
    if (app)
        transfer.SetClaim([app](const std::string& file) { return app->StoreLockOfLibrary().Claim(file); });
    const CloudResult result = transfer.Run(action, settings, poll);
    if (action == CloudAction::Restore && result == CloudResult::Done) {
        // The program goes on with the new store whatever is answered below (a restart can still
        // be held up by the close prompt): its lock, the library and the open items follow it.
        if (app)
            app->StoreLockOfLibrary().Follow();
        m_frame.OnLibraryReplaced(before);
    }
    if (shown)
        progress.DestroyWindow();
    m_cloudRunning = false;
    if (result != CloudResult::Done) {
        Warn("云存储管理工具vaporlink.exe出现错误, 操作没有完成!");
        return;
    }
    if (action == CloudAction::Backup) {
        ShowMessageBox(m_frame.m_hWnd, Gbk("云存储管理工具vaporlink.exe操作完成"), Gbk("提示"), kWarningStyle,
                       Gbk("确定"));
        return;
    }
    OfferRestart("数据更新完成, 必须重启Quorvane.2!", 0);
}

// ---- tray and sticky-note mode --------------------------------------------------------------------

void ShellServices::TrayCommand(UINT id)
{
    switch (id) {
    case ID_TRAY_NORMAL: OnNormalMode(); break;
    case ID_TRAY_STICKY: OnTrayStickyMode(); break;
    case ID_TRAY_EXIT: OnExit(); break;
    default: break;
    }
}

void ShellServices::RemoveTrayIcon() { m_tray.RemoveIcon(); }

void ShellServices::EnterStickyNoteMode()
{
    // One notes dialog at a time; without one there is no sticky-note mode to enter.
    if (m_frame.m_stickyMode || !m_runNotes)
        return;
    const bool maximised = m_frame.IsZoomed() != FALSE;
    m_frame.ShowWindow(SW_HIDE);
    m_frame.m_stickyMode = 1;
    const INT_PTR result = m_runNotes(m_frame);
    m_float.SetTarget(nullptr);
    if (result == IDOK) {
        m_frame.PostMessage(WM_CLOSE);
    } else {
        m_frame.ShowWindow(maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        m_frame.Bars().RefreshNotePane();
    }
    m_frame.m_stickyMode = 0;
}

void ShellServices::OnTrayStickyMode()
{
    if (m_frame.m_stickyMode == 1)
        return;
    EnterStickyNoteMode();
}

void ShellServices::OnNormalMode()
{
    if (!m_frame.m_stickyMode) {
        CSystemTray::MaximiseFromTray(&m_frame);
        return;
    }
    if (CWnd* notes = m_float.Target(); notes && notes->m_hWnd)
        notes->PostMessage(WM_END_STICKY_MODE, 0, 0);
}

void ShellServices::OnExit()
{
    CWnd* notes = m_float.Target();
    if (m_frame.m_stickyMode && notes && notes->m_hWnd) {
        // The dialog ends with IDOK, on which the sticky-note mode closes the main window.
        notes->SendMessage(WM_END_STICKY_MODE, 1, 0);
        return;
    }
    m_frame.PostMessage(WM_CLOSE);
}

} // namespace shell
