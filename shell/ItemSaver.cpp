#include "shell/ItemSaver.h"

#include "controls/CProgressWnd.h"
#include "pages/ItemFrame.h"
#include "pages/TextItemFrame.h"
#include "platform/base/Clock.h"
#include "platform/base/CodePage.h"
#include "platform/base/DateTime.h"
#include "platform/controls/MessageBox.h"
#include "shell/ItemSaverHost.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellLibrary.h"
#include "shell/ShellMessageBox.h"
#include "shell/SideBarHost.h"
#include "shell/WindowThreadMapHost.h"
#include "shell/WorkerWait.h"
#include "sidebars/CTextDataBase.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/StoreConnection.h"
#include "store/StoreProblem.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace shell {

namespace {

// How long a map's save keeps its progress window up, on the program's clock: the save runs
// while it waits, and the user sees that the map was saved.
constexpr ULONGLONG kMapSaveWaitMs = 1000;
// The progress window's bar: a step for each stage of the save (its texts taken, its rows
// written, the wait, the end), each of as many positions as the bar moves through while the
// stage lasts.
constexpr int kSaveStages = 4;
constexpr int kStageWidth = 25;

} // namespace

struct ItemSaver::Plan {
    CMDIChildWnd& frame;
    pages::ItemFrame& item;
    MapChildFrame* map = nullptr;  // the item as a map; null for a document or a table
    int oldId = 0;                 // the id and name the item had before the save
    CString oldName;
    int id = 0;                    // the id and name it is stored under now
    CString name{};
    CTextDataBase* pane = nullptr;  // the library pane that writes the rows, once checked
    CString keepStoredAs{};         // when not empty: the stored row is kept as item `keptId`
    int keptId = 0;
    bool ownPages = true;  // the node pages under oldId are the item's own (no restore put another item there)
};

class ItemSaver::Running {
public:
    Running(ItemSaver& saver, CWnd& frame) : m_saver(saver)
    {
        ++m_saver.m_running;
        m_saver.m_frameBeingSaved = frame.GetSafeHwnd();
    }
    ~Running()
    {
        const HWND saved = std::exchange(m_saver.m_frameBeingSaved, nullptr);
        if (std::exchange(m_saver.m_closeFrameAfter, false) && ::IsWindow(saved))
            ::PostMessage(saved, WM_CLOSE, 0, 0);
        if (--m_saver.m_running == 0 && std::exchange(m_saver.m_closeMainAfter, false))
            m_saver.m_host.MainWindow().PostMessage(WM_CLOSE);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    ItemSaver& m_saver;
};

bool ItemSaver::HoldMainClose()
{
    if (m_running == 0)
        return false;
    m_closeMainAfter = true;
    return true;
}

bool ItemSaver::HoldFrameClose(CWnd& frame)
{
    if (m_running == 0 || frame.GetSafeHwnd() != m_frameBeingSaved)
        return false;
    m_closeFrameAfter = true;
    return true;
}

bool ItemSaver::Save(CMDIChildWnd* frame, const CString& saveAsName)
{
    auto* const item = dynamic_cast<pages::ItemFrame*>(frame);
    // A save asked for while one runs (its progress window takes keys) waits for none: the
    // running one writes what the item holds.
    if (!item || m_running > 0)
        return false;
    // What an open editor holds is typed: it is saved with the rest.
    m_host.EndEditing(frame);
    // The progress window pumps messages while the store writes; a close that arrives then waits
    // until the save has finished, so the frame being saved stays alive.
    const Running running(*this, *frame);
    Plan plan{*frame, *item, dynamic_cast<MapChildFrame*>(frame), m_host.GetChildFrameId(frame), item->Name()};
    plan.id = plan.oldId;
    // The node pages under the id are the map's own unless a restore put another item there.
    plan.ownPages = !plan.map || !m_host.RowReplacedUnder(*item, plan.oldId);
    if (!ChooseNameAndId(plan, saveAsName))
        return false;
    m_host.SetItemIdOfFrame(frame, plan.id);
    if (!MayWrite(plan)) {
        PutBack(plan);
        return false;
    }
    ItemSave save = SaveOf(plan);
    std::vector<NodeIndexRow> nodeRows;
    const bool wasModified = item->IsModified();
    const SaveOutcome saved = Store(plan, save, nodeRows);
    if (!saved) {
        PutBack(plan);
        item->SetModified(wasModified || item->IsModified());
        if (saved.stage == SaveOutcome::Stage::Clash)
            ReportIdClash(plan.id == plan.oldId ? frame : nullptr, plan.id);
        else
            ReportFailure(FailureText(saved));
        return false;
    }
    ShowSaved(plan, save);
    return true;
}

bool ItemSaver::ChooseNameAndId(Plan& plan, const CString& saveAsName)
{
    if (saveAsName.IsEmpty()) {
        plan.name = NameInPlace(plan);
        return true;
    }
    plan.name = saveAsName;
    // A stored item saved under a new name becomes a new item beside it; one never stored
    // keeps its id, and with it what is kept under that id (its node pages).
    if (plan.oldName.IsEmpty() || m_host.IsNewItemId(plan.oldId))
        return true;
    plan.id = FreshIdOrSayWhy(ItemKindOfId(plan.oldId));
    return plan.id > 0;
}

CString ItemSaver::NameInPlace(const Plan& plan)
{
    const CString name = plan.oldName.IsEmpty() ? plan.item.NewItemName() : plan.oldName;
    if (!plan.map || name != MapChildFrame::DefaultName())
        return name;
    CString topic = plan.map->Document().GetTitleText();
    const int lineEnd = topic.FindOneOf("\r\n");
    if (lineEnd >= 0)
        topic = topic.Left(lineEnd);
    return topic.IsEmpty() ? MapChildFrame::DefaultName() : topic;
}

bool ItemSaver::MayWrite(Plan& plan)
{
    plan.pane = m_host.LibraryPane();
    if (!plan.pane) {
        ReportFailure(store::StoreWriteFailureText(SQLITE_ERROR));
        return false;
    }
    if (plan.item.m_rowBeforeReplace && plan.id == plan.oldId &&
        !ConfirmSaveAfterReplace(&plan.frame, plan.item, plan.id, plan.name))
        return false;
    if (plan.pane->NameExists(plan.name) > 0 && plan.pane->MapExists(plan.id) == 0) {
        ShowMessageBox(Owner(), Gbk("名称已经存在!"), Gbk("警告"), kWarningStyle, Gbk("取消"));
        return false;
    }
    // What is kept of the stored row: at most one of the two questions below is asked.
    if (plan.item.m_storedTextUnread && plan.id == plan.oldId && plan.pane->MapExists(plan.id) > 0)
        return ConfirmUnreadTextReplaced(plan);
    if (plan.map && plan.map->m_recovered && plan.id == plan.oldId &&
        !ConfirmRecoveredSave(*plan.map, plan.id, plan.oldName, plan.keepStoredAs, plan.keptId))
        return false;
    return true;
}

ItemSave ItemSaver::SaveOf(const Plan& plan)
{
    ItemSave save;
    save.id = plan.id;
    save.name = plan.name;
    save.slist = plan.item.SaveKind();
    save.keepStoredAs = plan.keepStoredAs;
    save.keptId = plan.keptId;
    // A map that becomes a new item takes the node pages of the item it was along, in the
    // transaction that writes its row.
    if (plan.map && plan.ownPages && plan.oldId > 0 && plan.id != plan.oldId)
        save.pagesFrom = plan.oldId;
    return save;
}

SaveOutcome ItemSaver::Store(Plan& plan, ItemSave& save, std::vector<NodeIndexRow>& nodeRows)
{
    // A map's save runs while its progress window waits out the save wait, not after it: the
    // window shows, the texts are taken and stored, and the rest of the wait is pumped.
    std::unique_ptr<CProgressWnd> progress;
    const ULONGLONG waitEnd = ::GetTickCount64() + kMapSaveWaitMs;
    if (plan.map)
        progress = StartProgress();
    // The page the bottom bar shows goes into the store first, so that the pages a new item
    // takes along hold it.
    if (save.pagesFrom > 0)
        m_host.Bars().SaveBottomBarPages();
    TakeContent(plan.frame, save, nodeRows, progress.get());
    // Drawn now that the content is taken: what the user does from here on comes after it.
    if (progress)
        progress->PeekAndPump(FALSE);
    save.newItem = m_host.IsNewItemId(save.id);
    const SaveOutcome saved = Write(*plan.pane, save, nodeRows, progress.get());
    if (saved)
        m_host.ForgetNewItemId(save.id);
    if (progress)
        EndProgress(*progress, waitEnd);
    // The wait pumps messages: a change made to the map meanwhile marked it modified again.
    if (saved && plan.map && plan.map->IsModified())
        StoreLaterChange(plan, save, nodeRows, progress.get());
    if (progress)
        progress->DestroyWindow();
    return saved;
}

void ItemSaver::StoreLaterChange(Plan& plan, ItemSave& save, std::vector<NodeIndexRow>& nodeRows,
                                 CProgressWnd* progress)
{
    // Taken afresh after the last pump. The first write made the row, kept the stored text and
    // took the node pages along.
    TakeContent(plan.frame, save, nodeRows, progress);
    save.keepStoredAs.Empty();
    save.keptId = 0;
    save.newItem = false;
    save.pagesFrom = 0;
    const SaveOutcome again = Write(*plan.pane, save, nodeRows, progress);
    if (again)
        return;
    plan.item.SetModified(true);
    ReportFailure(FailureText(again));
}

void ItemSaver::PutBack(const Plan& plan)
{
    m_host.SetItemIdOfFrame(&plan.frame, plan.oldId);
    plan.item.SetName(plan.oldName);
}

void ItemSaver::ShowSaved(Plan& plan, ItemSave& save)
{
    plan.item.m_storedTextUnread = false;
    plan.item.m_rowBeforeReplace.reset();
    if (plan.map) {
        plan.map->m_recovered = false;
        // From now on the autosave file names the row the map went to, and holds the text just
        // saved, unless the map changed after it was taken: the file then keeps the later text.
        const ItemDate row = m_host.Library().ReadMapDate(plan.id);
        plan.map->Document().SavedAs(CMapDocument::LibraryItem{plan.id, plan.name, row.date},
                                     plan.map->IsModified() ? ChunkedText() : std::move(save.xml));
        // The node pages the bottom bar shows are stored with the map; a map saved as a new item
        // took its pages along, and the bar shows them under its new id.
        m_host.Bars().MapSaved(plan.ownPages ? plan.oldId : 0, plan.id);
    }
    if (plan.keptId > 0)
        m_host.Bars().ItemSaved(plan.keptId, plan.keepStoredAs, save.slist);
    m_host.ShowItemName(plan.item, plan.name);
    m_host.Bars().ItemSaved(plan.id, plan.name, save.slist);
}

void ItemSaver::TakeContent(CMDIChildWnd& frame, ItemSave& save, std::vector<NodeIndexRow>& nodeRows,
                            CProgressWnd* progress)
{
    if (auto* map = dynamic_cast<MapChildFrame*>(&frame)) {
        TakeMapTexts(*map, save, nodeRows, progress);
        return;
    }
    auto* text = dynamic_cast<TextItemFrame*>(&frame);
    if (!text)
        return;
    save.tag = text->Content();
    text->SetModified(false);
}

void ItemSaver::TakeMapTexts(MapChildFrame& map, ItemSave& save, std::vector<NodeIndexRow>& nodeRows,
                             CProgressWnd* progress)
{
    // A large map's texts take a while: they are taken apart while the windows are drawn, the
    // map's own windows only once it is taken, and no input reaches the map until then.
    MapSaveTexts texts;
    WorkerWait wait(map.GetSafeHwnd());
    const ULONGLONG start = ::GetTickCount64();
    wait.Run(
        [&] {
            const WindowThreadMapHost host(map.Document(), map.View().Canvas(), wait);
            texts = map.Document().TakeSaveTexts();
        },
        [&] {
            if (progress)
                progress->CreepThrough(0, kStageWidth, ::GetTickCount64() - start);
        });
    // The texts are the save's alone: moved, not copied (the XML of a big map is many MB).
    save.tag = std::move(texts.PlainText);
    save.xml = std::move(texts.FullXml);
    nodeRows = std::move(texts.Rows);
    save.properties = &map.m_properties;
    save.nodeRows = &nodeRows;
}

bool ItemSaver::ConfirmSaveAfterReplace(CMDIChildWnd* frame, pages::ItemFrame& item, int& id, CString& name)
{
    ItemDate now;
    if (!m_host.RowReplacedUnder(item, id, &now))
        return true;
    const CString newName = FreeItemName(name);
    CString question;
    question.Format(Gbk("资料库已被替换 (从云存储恢复), 其中%s“%s”原来的条目%s.\n"
                        "选择[是]把现在的内容另存为新的条目“%s”, 资料库中的条目保持原样; 选择[否]不保存.")
                        .GetString(),
                    ItemKindWord(id).GetString(), name.GetString(),
                    now.found ? Gbk("已是另一份内容").GetString() : Gbk("已不存在").GetString(), newName.GetString());
    const int answer = ShowMessageBox(Owner(), question, Gbk("警告"), MB_DEFBUTTON2, Gbk("是\n否")) & 0xFF;
    if (answer != store::kCustomButton1)
        return false;
    const int fresh = FreshIdOrSayWhy(ItemKindOfId(id));
    if (fresh <= 0)
        return false;
    id = fresh;
    name = newName;
    m_host.SetItemIdOfFrame(frame, id);
    return true;
}

CString ItemSaver::FreeItemName(const CString& name)
{
    CTextDataBase* pane = m_host.LibraryPane();
    if (!pane || pane->NameExists(name) == 0)
        return name;
    const CString stem = name + Gbk("(恢复前");
    for (int n = 1;; ++n) {
        CString candidate = stem;
        if (n > 1)
            candidate.AppendFormat("%d", n);
        candidate += Gbk(")");
        if (pane->NameExists(candidate) == 0 || n >= 1000)
            return candidate;
    }
}

void ItemSaver::ReportIdClash(CMDIChildWnd* frame, int id)
{
    // The counter gave out an id in use: it goes past every id in use before the item takes the
    // next one, so that its next save inserts a row of its own.
    const int fresh = frame && CTextDataBaseCore::RaiseCounters() == 0 ? m_host.FreshId(ItemKindOfId(id)) : 0;
    if (fresh > 0)
        m_host.SetItemIdOfFrame(frame, fresh);
    CString cause;
    cause.Format(Gbk("资料库中已有另一个条目使用编号 %d, 那个条目保持原样, 没有被覆盖.").GetString(), id);
    if (fresh > 0)
        cause += Gbk("\n现在的内容已改用新的编号, 请再保存一次.");
    ReportFailure(cause);
}

bool ItemSaver::ConfirmRecoveredSave(MapChildFrame& map, int id, const CString& name, CString& keepStoredAs,
                                     int& keptId)
{
    const ItemDate row = m_host.Library().ReadMapDate(id);
    if (!row.found || row.date == map.Document().StoredAs.Date)
        return true;
    keepStoredAs = name + Gbk("(原稿)");
    // The store keeps a row's date in seconds.
    const auto when = [](const CString& date) {
        return date.IsEmpty() ? Gbk("(没有记录时间)")
                              : COleDateTime(static_cast<std::time_t>(std::atoll(date.GetString()))).Format("%Y-%m-%d %H:%M:%S");
    };
    CString question;
    question.Format(Gbk("导图“%s”的这份内容是从程序上次意外结束时留下的临时文件恢复的, 它改自资料库中 %s 保存的版本; "
                        "资料库中的这个导图在这份恢复的内容之后又被保存过 (%s), 那次保存的内容不在恢复的内容里.\n"
                        "选择[是]用恢复的内容保存, 资料库中现在的内容另存为“%s”; 选择[否]不保存.")
                        .GetString(),
                    name.GetString(), when(map.Document().StoredAs.Date).GetString(), when(row.date).GetString(),
                    keepStoredAs.GetString());
    const int answer = ShowMessageBox(Owner(), question, Gbk("警告"), MB_DEFBUTTON2, Gbk("是\n否")) & 0xFF;
    if (answer != store::kCustomButton1)
        return false;
    keptId = FreshIdOrSayWhy(ItemKind::Map);
    return keptId > 0;
}

bool ItemSaver::ConfirmUnreadTextReplaced(Plan& plan)
{
    plan.keepStoredAs = plan.oldName + Gbk("(原稿)");
    CString question;
    question.Format(Gbk("%s“%s”打开时没有完整读取, 保存会用现在显示的内容替换资料库中原来的内容.\n"
                        "选择[是]保存, 原来的内容另存为“%s”; 选择[否]不保存.")
                        .GetString(),
                    ItemKindWord(plan.id).GetString(), plan.oldName.GetString(), plan.keepStoredAs.GetString());
    const int answer = ShowMessageBox(Owner(), question, Gbk("警告"), MB_DEFBUTTON2, Gbk("是\n否")) & 0xFF;
    if (answer != store::kCustomButton1)
        return false;
    plan.keptId = FreshIdOrSayWhy(ItemKindOfId(plan.id));
    return plan.keptId > 0;
}

void ItemSaver::ReportFailure(const CString& cause)
{
    ShowMessageBox(Owner(), Gbk("保存失败!\n") + cause, Gbk("错误"), MB_ICONERROR, CString());
}

int ItemSaver::FreshIdOrSayWhy(ItemKind kind)
{
    const int id = m_host.FreshId(kind);
    if (id > 0)
        return id;
    const CTextDataBase* pane = m_host.LibraryPane();
    ReportFailure(store::StoreWriteFailureText(pane && pane->LastCounterFailure() != 0 ? pane->LastCounterFailure()
                                                                                       : SQLITE_ERROR));
    return 0;
}

CString ItemSaver::FailureText(const SaveOutcome& outcome) const
{
    const int code = outcome.code & 0xFF;
    // Another connection's lock: a writer keeps the save from starting, readers keep it from ending.
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return store::StoreLockHeldText(outcome.stage == SaveOutcome::Stage::Start,
                                        m_host.Library().StorePath().c_str());
    return store::StoreWriteFailureText(outcome.code);
}

std::unique_ptr<CProgressWnd> ItemSaver::StartProgress()
{
    auto progress = std::make_unique<CProgressWnd>();
    if (!progress->Create(&m_host.MainWindow(), Gbk("保存")))
        return nullptr;
    progress->SetRange(0, kSaveStages * kStageWidth, kStageWidth);
    progress->SetText("%s", Gbk("正在进行...").GetString());
    progress->UpdateWindow();
    return progress;
}

void ItemSaver::EndProgress(CProgressWnd& progress, ULONGLONG endMs)
{
    WaitPumpingUntil(endMs);
    // A step to each stage's end that the bar has not passed yet, the last at the bar's end.
    for (int stage = 1; stage <= kSaveStages; ++stage) {
        progress.SetPos(std::max(progress.GetPos(), stage * kStageWidth));
        progress.PeekAndPump(FALSE);
    }
}

SaveOutcome ItemSaver::Write(CTextDataBase& pane, ItemSave& save, std::vector<NodeIndexRow>& nodeRows,
                             CProgressWnd* progress)
{
    if (!progress)
        return pane.SaveMap(save);
    // The rows are written apart while the windows are drawn, through the program's one
    // connection, whose cache the map's open warmed (the window thread leaves the store alone
    // meanwhile). While another program's lock keeps the store, the progress window says so, and
    // its bar moves on with the time waited.
    std::atomic<int> waitedMs{-1};
    save.lockWait = [&waitedMs](int waited) { waitedMs = waited; };
    SaveOutcome written;
    WorkerWait wait;
    const ULONGLONG start = ::GetTickCount64();
    bool toldWaiting = false;
    store::StoreConnection& kept = m_host.Library().Store();
    // The plain text and the node rows are the save's alone (taken afresh for any save after
    // it): the store lets go of them as soon as it holds what it writes of them.
    auto write = [&] {
        const store::SharedConnectionScope shared(kept);
        written = pane.WriteMap(save, SaveHandover{&save.tag, &nodeRows});
    };
    auto tick = [&] {
        const int waited = waitedMs.load();
        if (waited < 0) {
            progress->CreepThrough(kStageWidth, 2 * kStageWidth, ::GetTickCount64() - start);
            return;
        }
        if (!std::exchange(toldWaiting, true))
            progress->SetText("%s", Gbk("正在等待另一个程序释放资料库...").GetString());
        const int through = std::min(2 * kStageWidth, waited * 3 * kStageWidth / std::max(1, Database::LockWait()));
        progress->SetPos(std::max(progress->GetPos(), kStageWidth + through));
    };
    wait.Run(write, tick);
    save.lockWait = nullptr;
    pane.ShowWrittenMap(save, written);
    return written;
}

void ItemSaver::WaitPumpingUntil(ULONGLONG endMs)
{
    MSG msg;
    do {
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        if (::GetTickCount64() >= endMs)
            break;
        ::Sleep(10);
    } while (true);
}

HWND ItemSaver::Owner() { return m_host.MainWindow().GetSafeHwnd(); }

} // namespace shell
