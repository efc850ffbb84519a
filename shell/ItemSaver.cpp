#include "shell/ItemSaver.h"

#include "controls/CProgressWnd.h"
#include "pages/ItemFrame.h"
#include "pages/TextItemFrame.h"
#include "platform/base/Clock.h"
#include "platform/base/CodePage.h"
#include "platform/base/DateTime.h"
#include "platform/controls/MessageBox.h"
#include "shell/CMainFrame.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellMessageBox.h"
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

// Why the last id was not given out.
int IdFailure(const CMainFrame& main)
{
    const CTextDataBase* pane = main.LibraryPane();
    return pane && pane->LastCounterFailure() != 0 ? pane->LastCounterFailure() : SQLITE_ERROR;
}

} // namespace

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
            m_saver.m_main.PostMessage(WM_CLOSE);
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
    pages::ItemFrame* const item = dynamic_cast<pages::ItemFrame*>(frame);
    auto* map = dynamic_cast<MapChildFrame*>(frame);
    if (!item)
        return false;
    const HWND owner = m_main.m_hWnd;
    const CString defaultName = item->NewItemName();
    const int slist = item->SaveKind();
    // A save asked for while one runs (its progress window takes keys) waits for none: the
    // running one writes what the item holds.
    if (m_running > 0)
        return false;
    // What an open editor holds is typed: it is saved with the rest.
    m_main.EndEditing(frame);
    // The progress window pumps messages while the store writes; a close that arrives then waits
    // until the save has finished, so the frame being saved stays alive.
    const Running running(*this, *frame);
    const int oldId = m_main.GetChildFrameId(frame);
    const CString oldName = item->Name();
    // The node pages under the id are the map's own unless a restore put another item there.
    const bool ownPages = !map || !m_main.RowReplacedUnder(*item, oldId);
    int id = oldId;
    CString name;
    if (saveAsName.IsEmpty()) {
        name = oldName.IsEmpty() ? defaultName : oldName;
        if (map && name == MapChildFrame::DefaultName()) {
            CString topic = map->Document().GetTitleText();
            const int lineEnd = topic.FindOneOf("\r\n");
            if (lineEnd >= 0)
                topic = topic.Left(lineEnd);
            name = topic.IsEmpty() ? MapChildFrame::DefaultName() : topic;
        }
    } else {
        // A stored item saved under a new name becomes a new item beside it; one never stored
        // keeps its id, and with it what is kept under that id (its node pages).
        if (!oldName.IsEmpty() && !m_main.IsNewItemId(oldId)) {
            id = m_main.FreshId(ItemKindOfId(oldId));
            if (id <= 0) {
                ShowMessageBox(owner, Gbk("保存失败!\n") + store::StoreWriteFailureText(IdFailure(m_main)),
                               Gbk("错误"), MB_ICONERROR, CString());
                return false;
            }
        }
        name = saveAsName;
    }
    // Put the item back as it was when the save does not go through.
    auto restore = [&] {
        m_main.SetItemIdOfFrame(frame, oldId);
        item->SetName(oldName);
    };
    m_main.SetItemIdOfFrame(frame, id);
    CTextDataBase* pane = m_main.LibraryPane();
    if (!pane) {
        restore();
        ShowMessageBox(owner, Gbk("保存失败!\n") + store::StoreWriteFailureText(SQLITE_ERROR), Gbk("错误"),
                       MB_ICONERROR, CString());
        return false;
    }
    if (item->m_rowBeforeReplace && id == oldId && !ConfirmSaveAfterReplace(frame, *item, id, name)) {
        restore();
        return false;
    }
    if (pane->NameExists(name) > 0 && pane->MapExists(id) == 0) {
        restore();
        ShowMessageBox(owner, Gbk("名称已经存在!"), Gbk("警告"), 0x20000030, Gbk("取消"));
        return false;
    }
    // An item that did not read whole replaces its stored text only when the user agrees, and
    // the stored text is then kept as an item of its own, in the same transaction.
    CString keepStoredAs;
    int keptId = 0;
    if (item->m_storedTextUnread && id == oldId && pane->MapExists(id) > 0) {
        keepStoredAs = oldName + Gbk("(原稿)");
        CString question;
        question.Format(Gbk("%s“%s”打开时没有完整读取, 保存会用现在显示的内容替换资料库中原来的内容.\n"
                            "选择[是]保存, 原来的内容另存为“%s”; 选择[否]不保存.")
                            .GetString(),
                        CMainFrame::ItemKindWord(id).GetString(), oldName.GetString(), keepStoredAs.GetString());
        const int answer = ShowMessageBox(owner, question, Gbk("警告"), MB_DEFBUTTON2, Gbk("是\n否")) & 0xFF;
        keptId = answer == store::kCustomButton1 ? m_main.FreshId(ItemKindOfId(id)) : 0;
        if (keptId <= 0) {
            restore();
            if (answer == store::kCustomButton1)
                ShowMessageBox(owner, Gbk("保存失败!\n") + store::StoreWriteFailureText(IdFailure(m_main)),
                               Gbk("错误"), MB_ICONERROR, CString());
            return false;
        }
    }
    if (map && map->m_recovered && id == oldId && keptId == 0 &&
        !ConfirmRecoveredSave(*map, id, oldName, keepStoredAs, keptId)) {
        restore();
        return false;
    }
    // A map's save runs while its progress window waits out the save wait, not after it: the
    // window shows, the texts are taken and stored, and the rest of the wait is pumped.
    std::unique_ptr<CProgressWnd> progress;
    const ULONGLONG waitEnd = ::GetTickCount64() + kMapSaveWaitMs;
    if (map)
        progress = StartProgress();
    ItemSave save;
    save.id = id;
    save.name = name;
    save.slist = slist;
    save.keepStoredAs = keepStoredAs;
    save.keptId = keptId;
    std::vector<NodeIndexRow> nodeRows;
    const bool wasModified = item->IsModified();
    TakeContent(*frame, save, nodeRows, progress.get());
    // Drawn now that the content is taken: what the user does from here on comes after it.
    if (progress)
        progress->PeekAndPump(FALSE);
    save.newItem = m_main.IsNewItemId(id);
    SaveOutcome saved = Write(*pane, save, nodeRows, progress.get());
    if (saved)
        m_main.ForgetNewItemId(id);
    if (progress) {
        WaitPumpingUntil(waitEnd);
        // A step to each stage's end that the bar has not passed yet, the last at the bar's end.
        for (int stage = 1; stage <= kSaveStages; ++stage) {
            progress->SetPos(std::max(progress->GetPos(), stage * kStageWidth));
            progress->PeekAndPump(FALSE);
        }
    }
    // The wait pumps messages: a change made to the map meanwhile marked it modified again, and
    // is stored now with the texts taken afresh, after the last pump. A failure here leaves the
    // first save in place and the map marked modified.
    if (saved && map && map->IsModified()) {
        TakeContent(*frame, save, nodeRows, progress.get());
        save.keepStoredAs.Empty();
        save.keptId = 0;
        save.newItem = false;
        if (const SaveOutcome again = Write(*pane, save, nodeRows, progress.get()); !again) {
            item->SetModified(true);
            ShowMessageBox(owner, Gbk("保存失败!\n") + FailureText(again), Gbk("错误"), MB_ICONERROR, CString());
        }
    }
    if (progress)
        progress->DestroyWindow();
    if (!saved) {
        restore();
        item->SetModified(wasModified || item->IsModified());
        if (saved.stage == SaveOutcome::Stage::Clash) {
            ReportIdClash(id == oldId ? frame : nullptr, id);
            return false;
        }
        ShowMessageBox(owner, Gbk("保存失败!\n") + FailureText(saved), Gbk("错误"), MB_ICONERROR, CString());
        return false;
    }
    item->m_storedTextUnread = false;
    item->m_rowBeforeReplace.reset();
    if (map) {
        map->m_recovered = false;
        // From now on the autosave file names the row the map went to, and holds the text just
        // saved, unless the map changed after it was taken: the file then keeps the later text.
        const ItemDate row = m_main.Library().ReadMapDate(id);
        map->Document().SavedAs(CMapDocument::LibraryItem{id, name, row.date},
                                map->IsModified() ? ChunkedText() : std::move(save.xml));
    }
    // The node pages the bottom bar shows are stored with the map, and a map saved as a new item
    // takes its pages along.
    if (map)
        m_main.Bars().MapSaved(ownPages ? oldId : 0, id);
    if (keptId > 0)
        m_main.Bars().ItemSaved(keptId, keepStoredAs, slist);
    item->SetName(name);
    ShowSavedTab(*item, name);
    m_main.Bars().ItemSaved(id, name, slist);
    return true;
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

void ItemSaver::ShowSavedTab(pages::ItemFrame& item, const CString& name)
{
    const int tab = m_main.FindTab(&item.View());
    if (tab < 0)
        return;
    m_main.SetTabText(tab, CString("  ") + name + "  ");
    // A change taken after the content keeps its mark: the item holds more than was stored.
    if (item.IsModified())
        m_main.MarkTabModified(&item.View());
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
    if (!m_main.RowReplacedUnder(item, id, &now))
        return true;
    const CString newName = FreeItemName(name);
    CString question;
    question.Format(Gbk("资料库已被替换 (从云存储恢复), 其中%s“%s”原来的条目%s.\n"
                        "选择[是]把现在的内容另存为新的条目“%s”, 资料库中的条目保持原样; 选择[否]不保存.")
                        .GetString(),
                    CMainFrame::ItemKindWord(id).GetString(), name.GetString(),
                    now.found ? Gbk("已是另一份内容").GetString() : Gbk("已不存在").GetString(), newName.GetString());
    const int answer = ShowMessageBox(m_main.m_hWnd, question, Gbk("警告"), MB_DEFBUTTON2, Gbk("是\n否")) & 0xFF;
    if (answer != store::kCustomButton1)
        return false;
    const int fresh = m_main.FreshId(ItemKindOfId(id));
    if (fresh <= 0) {
        ShowMessageBox(m_main.m_hWnd, Gbk("保存失败!\n") + store::StoreWriteFailureText(IdFailure(m_main)), Gbk("错误"),
                       MB_ICONERROR, CString());
        return false;
    }
    id = fresh;
    name = newName;
    m_main.SetItemIdOfFrame(frame, id);
    return true;
}

CString ItemSaver::FreeItemName(const CString& name)
{
    CTextDataBase* pane = m_main.LibraryPane();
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
    const int fresh = frame && CTextDataBaseCore::RaiseCounters() == 0 ? m_main.FreshId(ItemKindOfId(id)) : 0;
    if (fresh > 0)
        m_main.SetItemIdOfFrame(frame, fresh);
    CString text;
    text.Format(Gbk("保存失败!\n资料库中已有另一个条目使用编号 %d, 那个条目保持原样, 没有被覆盖.").GetString(), id);
    if (fresh > 0)
        text += Gbk("\n现在的内容已改用新的编号, 请再保存一次.");
    ShowMessageBox(m_main.m_hWnd, text, Gbk("错误"), MB_ICONERROR, CString());
}

bool ItemSaver::ConfirmRecoveredSave(MapChildFrame& map, int id, const CString& name, CString& keepStoredAs,
                                     int& keptId)
{
    const ItemDate row = m_main.Library().ReadMapDate(id);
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
    const int answer = ShowMessageBox(m_main.m_hWnd, question, Gbk("警告"), MB_DEFBUTTON2, Gbk("是\n否")) & 0xFF;
    if (answer != store::kCustomButton1)
        return false;
    keptId = m_main.FreshId(ItemKind::Map);
    if (keptId > 0)
        return true;
    ShowMessageBox(m_main.m_hWnd, Gbk("保存失败!\n") + store::StoreWriteFailureText(IdFailure(m_main)), Gbk("错误"),
                   MB_ICONERROR, CString());
    return false;
}

CString ItemSaver::FailureText(const SaveOutcome& outcome) const
{
    const int code = outcome.code & 0xFF;
    // Another connection's lock: a writer keeps the save from starting, readers keep it from ending.
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return store::StoreLockHeldText(outcome.stage == SaveOutcome::Stage::Start,
                                        m_main.Library().StorePath().c_str());
    return store::StoreWriteFailureText(outcome.code);
}

std::unique_ptr<CProgressWnd> ItemSaver::StartProgress()
{
    auto progress = std::make_unique<CProgressWnd>();
    if (!progress->Create(&m_main, Gbk("保存")))
        return nullptr;
    progress->SetRange(0, kSaveStages * kStageWidth, kStageWidth);
    progress->SetText("%s", Gbk("正在进行...").GetString());
    progress->UpdateWindow();
    return progress;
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
    store::StoreConnection& kept = m_main.Library().Store();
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

} // namespace shell
