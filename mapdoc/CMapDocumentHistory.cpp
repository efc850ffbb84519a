// The commit step after every edit, undo and redo over the light-form snapshots, the
// autosave file, and what saving the map hands to the library.
#include "mapdoc/CMapDocument.h"

#include "mapdoc/MapPlainText.h"
#include "platform/base/AlignedMapping.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr size_t kMaxUndoSnapshots = 11;

// Commits printed apart and not yet settled: a commit beyond them waits for the oldest.
constexpr size_t kMostStepsApart = 3;

// The documents of this thread whose last commit is being printed apart (CommitChangeApart).
std::vector<CMapDocument*>& CommitsApart()
{
    thread_local std::vector<CMapDocument*> documents;
    return documents;
}

} // namespace

void CMapDocument::CommitChange(int initial)
{
    if (initial == 0)
        MarkModified();
    SettleCommit();
    m_snapshotRoom.populator.Stop();
    const PrintTicket ticket = NextPrintTicket();
    KeepSnapshot(WriteSnapshotPieces(NewestText(), &m_snapshotRoom.arenas, {}, &m_printBuffer, &ticket));
}

CMapDocument::PrintTicket CMapDocument::NextPrintTicket()
{
    PrintTicket ticket;
    ticket.serial = ++m_printSerial;
    ticket.destroyed = m_nodes.Destroyed();
    if (!m_noted)
        return ticket;
    if (!m_noted->whole && m_noted->afterPrint + 1 == ticket.serial && m_noted->destroyed == ticket.destroyed)
        ticket.noted = std::move(m_noted);
    // What the edit changes after this commit is not named: a commit after it prints the whole map.
    m_noted = NotedChanges{ticket.serial, ticket.destroyed, {}, 0, true};
    return ticket;
}

CMapDocument::NotedEdit::NotedEdit(CMapDocument& doc) : m_doc(doc)
{
    if (doc.m_noted)
        return;
    doc.m_noted = NotedChanges{doc.m_printSerial, doc.m_nodes.Destroyed(), {}, 0, false};
    m_opened = true;
}

CMapDocument::NotedEdit::~NotedEdit()
{
    if (m_opened)
        m_doc.m_noted.reset();
}

void CMapDocument::NoteNodeChanged(const CTreeNode* node)
{
    if (m_noted && node)
        m_noted->nodes.emplace_back(node, false);
}

void CMapDocument::NoteChildrenChanged(const CTreeNode* parent, size_t added)
{
    if (!m_noted || !parent)
        return;
    m_noted->nodes.emplace_back(parent, true);
    m_noted->added += added;
}

void CMapDocument::ForgetKeptPrint()
{
    // Its pieces may be all that still holds a text the history let go.
    std::lock_guard<std::mutex> lock(m_newestLock);
    m_keptPrint.reset();
}

void CMapDocument::NoteWholeMap()
{
    if (m_noted)
        m_noted->whole = true;
}

void CMapDocument::CommitChangeApart(int initial)
{
    if (!CommitsPrintedApart()) {
        CommitChange(initial);
        return;
    }
    if (initial == 0)
        MarkModified();
    // Printers hand their texts to the autosave file while this thread only reads it; a map moved
    // to another folder moves its file, once they are done.
    if (DataFolder != m_autosave.Folder())
        SettleCommit();
    SettleDoneSteps();
    // A print whose step still waits to be put together holds piece buffers: a queue of them is
    // kept short, the oldest waited for, so that quick edits do not take a map's worth of fresh
    // memory each. A failure to print one reaches the caller once this commit is under way.
    std::exception_ptr failure;
    while (m_stepsApart.size() >= kMostStepsApart) {
        std::exception_ptr failed = SettleOldest();
        if (failed && !failure)
            failure = failed;
    }
    m_snapshotRoom.populator.Stop();
    // What the history and the autosave file do on this thread is done before the printer
    // starts; the printer touches neither list, and the file only through its writer's queue.
    auto step = std::make_unique<StepApart>();
    step->ticket = NextPrintTicket();
    RedoList.clear();
    m_autosave.SetFolder(DataFolder);
    step->autosave = m_autosave.Ready();
    AutosaveName = m_autosave.Name();
    // What the autosave file holds beside the light text is taken from the map here, on its own
    // thread; the printer only places it in the printed text.
    if (step->autosave)
        step->inset = AutosaveExtras(true);
    step->arenas = TakeArenaSet();
    if (!m_stepsApart.empty()) {
        step->before = m_stepsApart.back()->end;
        step->afterOpened = m_stepsApart.back()->opened;
    }
    if (!StartPrinter(step))
        PrintStepHere(*step);
    if (failure)
        std::rethrow_exception(failure);
}

bool CMapDocument::StartPrinter(std::unique_ptr<StepApart>& step)
{
    step->mapReadSignal = step->mapRead.get_future();
    step->end = step->ended.get_future().share();
    StepApart* printed = step.get();
    try {
        step->printer = std::thread([this, printed] { PrintStepApart(*printed); });
    } catch (const std::system_error&) {
        return false;
    }
    m_stepsApart.push_back(std::move(step));
    std::vector<CMapDocument*>& apart = CommitsApart();
    if (std::find(apart.begin(), apart.end(), this) == apart.end())
        apart.push_back(this);
    return true;
}

void CMapDocument::PrintStepHere(StepApart& step)
{
    // No thread to be had: the steps before are settled and this one is printed here. A failure of
    // one before reaches the caller once this step is kept.
    std::exception_ptr failure;
    try {
        SettleCommit();
    } catch (...) {
        failure = std::current_exception();
    }
    KeepArenaSet(std::move(step.arenas));
    ChunkedText text = WriteSnapshotPieces(NewestText(), &m_snapshotRoom.arenas, {}, &m_printBuffer, &step.ticket);
    SetNewestText(text);
    if (step.autosave) {
        PlaceInset(step.inset, text);
        m_autosave.Write(text, std::move(step.inset));
    }
    PushUndoSnapshot(std::move(text));
    if (failure)
        std::rethrow_exception(failure);
}

void CMapDocument::PrintStepApart(StepApart& step)
{
    // The map may change as soon as the printer has read it, while the printed pieces are still
    // being made into the step's text. The newest text and the autosave file are the step
    // before's until its printer has ended.
    bool read = false;
    const auto afterThoseBefore = [&] {
        if (step.before.valid())
            step.before.wait();
    };
    try {
        // The opened map's text is made of pieces of its own: the step after it waits for them,
        // so as to share them.
        if (step.afterOpened)
            afterThoseBefore();
        step.step = WriteSnapshotPieces(
            NewestText(), &step.arenas,
            [&] {
                step.mapRead.set_value();
                read = true;
                afterThoseBefore();
            },
            nullptr, &step.ticket);
        SetNewestText(step.step);
        // The opened map now has its step: the text it was opened from is no longer needed.
        if (step.opened)
            LetGoOpenedText();
        if (step.autosave) {
            PlaceInset(step.inset, step.step);
            m_autosave.Write(step.step, std::move(step.inset));
        }
    } catch (...) {
        step.failure = std::current_exception();
    }
    if (!read)
        step.mapRead.set_value();
    // A printer that failed early still ends after those before it: the one after it then finds
    // the buffers free.
    afterThoseBefore();
    step.ended.set_value();
}

bool CMapDocument::CommitsPrintedApart() const
{
    return LeftNodes.size() + RightNodes.size() >= kLargeMapNodes;
}

std::exception_ptr CMapDocument::SettleOldest()
{
    std::unique_ptr<StepApart> step = std::move(m_stepsApart.front());
    m_stepsApart.pop_front();
    step->printer.join();
    KeepArenaSet(std::move(step->arenas));
    if (m_stepsApart.empty()) {
        std::vector<CMapDocument*>& apart = CommitsApart();
        apart.erase(std::remove(apart.begin(), apart.end(), this), apart.end());
    }
    if (step->opened) {
        // The oldest step waits for it, empty, unless the history was emptied since. A text that
        // could not be printed leaves the step to be written from the stored text when an undo
        // goes back to it, as for a small map.
        if (!step->failure && UndoList.size() == 1 && UndoList.back().IsEmpty())
            UndoList.back() = std::move(step->step);
        return nullptr;
    }
    if (step->failure)
        return step->failure;
    PushUndoSnapshot(std::move(step->step));
    return nullptr;
}

void CMapDocument::SettleDoneSteps()
{
    while (!m_stepsApart.empty()) {
        const StepApart& oldest = *m_stepsApart.front();
        if (oldest.end.wait_for(std::chrono::seconds(0)) != std::future_status::ready || oldest.failure)
            return;
        SettleOldest();
    }
}

void CMapDocument::SettleCommit()
{
    std::exception_ptr failure;
    while (!m_stepsApart.empty()) {
        std::exception_ptr failed = SettleOldest();
        if (failed && !failure)
            failure = failed;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void CMapDocument::FinishMapReads()
{
    for (CMapDocument* doc : CommitsApart())
        for (const std::unique_ptr<StepApart>& step : doc->m_stepsApart)
            step->mapReadSignal.wait();
}

bool CMapDocument::CanUndo() const
{
    return UndoList.size() + m_stepsApart.size() - (OpenedStepApart() ? 1 : 0) > 1;
}

std::vector<std::string> CMapDocument::TakeArenaSet()
{
    if (!m_snapshotRoom.arenas.empty())
        return std::exchange(m_snapshotRoom.arenas, {});
    return std::exchange(m_snapshotRoom.spareArenas, {});
}

void CMapDocument::KeepArenaSet(std::vector<std::string> arenas)
{
    if (arenas.empty())
        return;
    if (m_snapshotRoom.arenas.empty())
        m_snapshotRoom.arenas = std::move(arenas);
    else if (m_snapshotRoom.spareArenas.empty())
        m_snapshotRoom.spareArenas = std::move(arenas);
}

void CMapDocument::CommitChangeWhile(int initial, const std::function<void()>& meanwhile)
{
    if (initial == 0)
        MarkModified();
    SettleCommit();
    m_snapshotRoom.populator.Stop();
    std::exception_ptr failure;
    std::thread printer;
    ChunkedText text;
    const ChunkedText before = NewestText();
    const PrintTicket ticket = NextPrintTicket();
    const auto print = [&] {
        text = WriteSnapshotPieces(before, &m_snapshotRoom.arenas, {}, &m_printBuffer, &ticket);
    };
    try {
        printer = std::thread([&] {
            try {
                print();
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: one after the other.
        print();
        meanwhile();
        KeepSnapshot(std::move(text));
        return;
    }
    try {
        meanwhile();
    } catch (...) {
        printer.join();
        throw;
    }
    printer.join();
    if (failure)
        std::rethrow_exception(failure);
    KeepSnapshot(std::move(text));
}

ChunkedText CMapDocument::NewestText() const
{
    std::lock_guard<std::mutex> lock(m_newestLock);
    return m_newestText;
}

void CMapDocument::SetNewestText(const ChunkedText& text)
{
    std::lock_guard<std::mutex> lock(m_newestLock);
    m_newestText = text;
}

void CMapDocument::KeepSnapshot(ChunkedText text)
{
    RedoList.clear();
    SetNewestText(text);
    // The autosave file's writer reads the same pieces as the step.
    m_autosave.SetFolder(DataFolder);
    m_autosave.Write(text, AutosaveInset(text, true));
    AutosaveName = m_autosave.Name();
    PushUndoSnapshot(std::move(text));
}

void CMapDocument::CommitOpened(CString storedText)
{
    SettleCommit();
    if (!UndoList.empty() || storedText.IsEmpty()) {
        CommitChange(1);
        return;
    }
    RedoList.clear();
    const auto stored = std::make_shared<const CString>(std::move(storedText));
    // No print follows the one before this map was read.
    NextPrintTicket();
    ForgetKeptPrint();
    {
        std::lock_guard<std::mutex> lock(m_newestLock);
        m_openedText = stored;
    }
    m_autosave.SetFolder(DataFolder);
    const ChunkedText opened(stored);
    m_autosave.Write(opened, AutosaveInset(opened, false));
    AutosaveName = m_autosave.Name();
    UndoList.emplace_front();
    if (CommitsPrintedApart())
        PrintOpenedApart();
}

void CMapDocument::PrintOpenedApart()
{
    m_snapshotRoom.populator.Stop();
    auto step = std::make_unique<StepApart>();
    step->opened = true;
    step->ticket = NextPrintTicket();
    step->arenas = TakeArenaSet();
    // No thread to be had: the step is written from the stored text when an undo goes back to it.
    if (!StartPrinter(step))
        KeepArenaSet(std::move(step->arenas));
}

std::shared_ptr<const CString> CMapDocument::OpenedText() const
{
    std::lock_guard<std::mutex> lock(m_newestLock);
    return m_openedText;
}

void CMapDocument::LetGoOpenedText()
{
    std::shared_ptr<const CString> text;
    {
        std::lock_guard<std::mutex> lock(m_newestLock);
        text.swap(m_openedText);
    }
    // Its memory goes back here, not under the lock.
}

void CMapDocument::DropOldestSnapshot()
{
    if (UndoList.empty())
        return;
    UndoList.pop_back();
    LetGoOpenedText();
}

void CMapDocument::EncodeOpenedSnapshot()
{
    const std::shared_ptr<const CString> stored = OpenedText();
    if (!stored)
        return;
    // A map read on its own from the same text is what was opened: its light text is the
    // one the commit at opening would have written.
    CMapDocument opened;
    ChunkedText text;
    if (opened.LoadMapXmlText(*stored))
        text = opened.WriteSnapshotPieces(NewestText());
    UndoList.back() = std::move(text);
    LetGoOpenedText();
}

void CMapDocument::MarkModified()
{
    if (Modified == 0)
        m_host->MarkTabModified();
    Modified = 1;
}

void CMapDocument::PushUndoSnapshot(ChunkedText text)
{
    if (UndoList.size() >= kMaxUndoSnapshots)
        DropOldestSnapshot();
    UndoList.push_front(std::move(text));
}

void CMapDocument::PushRedoSnapshot(ChunkedText text) { RedoList.push_front(std::move(text)); }

// Snapshots move between the lists rather than being copied.
void CMapDocument::OnUndo()
{
    SettleCommit();
    if (UndoList.size() <= 1)
        return;
    if (UndoList.size() == 2)
        EncodeOpenedSnapshot();
    if (!ReloadSnapshot(*std::next(UndoList.begin())))
        return;  // the map stays as it is, and so does the history
    ForgetKeptPrint();
    ChunkedText current = std::move(UndoList.front());
    UndoList.pop_front();
    PushRedoSnapshot(std::move(current));
}

void CMapDocument::OnRedo()
{
    SettleCommit();
    if (RedoList.empty())
        return;
    if (!ReloadSnapshot(RedoList.front()))
        return;
    ForgetKeptPrint();
    ChunkedText text = std::move(RedoList.front());
    RedoList.pop_front();
    PushUndoSnapshot(std::move(text));
}

bool CMapDocument::ReloadSnapshot(const ChunkedText& text)
{
    // Pictures, connection words and digests are not in snapshots: the reload keeps them.
    // A snapshot that does not parse never replaces the map on screen. The reader takes the text
    // in one block, made for it and let go again.
    if (!LoadXmlText(text.Joined(), &CMapDocument::ReadSnapshotElement, true))
        return false;
    for (auto pending = m_pendingArmCodes.begin(); pending != m_pendingArmCodes.end();) {
        CNodeArm& arm = NodeArms[static_cast<size_t>(pending->first)];
        arm.Target = arm.InUse ? FindNodeByCode(pending->second) : nullptr;
        if (arm.Target || !arm.InUse)
            pending = m_pendingArmCodes.erase(pending);
        else
            ++pending;
    }
    // The map on screen now differs from the saved one: it stays marked as modified,
    // and the autosave file follows what is shown.
    if (Modified == 0)
        m_host->MarkTabModified();
    Modified = 1;
    // The next commit shares the pieces of the text shown.
    SetNewestText(text);
    WriteAutosaveFile(text);
    return true;
}

void CMapDocument::SetDataFolder(const CString& folder)
{
    SettleCommit();
    DataFolder = folder;
    m_autosave.SetFolder(folder);
}

void CMapDocument::MakeTempFileName() { AutosaveName = m_autosave.Name(); }

void CMapDocument::WriteAutosaveFile(const ChunkedText& text)
{
    SettleCommit();
    m_autosave.SetFolder(DataFolder);
    m_autosave.Write(text, AutosaveInset(text, true));
    AutosaveName = m_autosave.Name();
}

void CMapDocument::SavedAs(const LibraryItem& item, const ChunkedText& fullText)
{
    StoredAs = item;
    if (fullText.IsEmpty())
        return;
    m_autosave.SetFolder(DataFolder);
    m_autosave.Write(fullText, AutosaveInset(fullText, false));
    AutosaveName = m_autosave.Name();
}

void CMapDocument::SetLibrary(const LibraryName& library)
{
    if (m_library.Known() && !(library == m_library))
        StoredAs = LibraryItem();
    m_library = library;
}

void CMapDocument::OnNcDestroy()
{
    SettleCommit();
    m_autosave.Delete();
}

void CMapDocument::BuildNodeIndexRows()
{
    NodeRowList.clear();
    NodeRowList.reserve(LeftNodes.size() + RightNodes.size());
    // The save takes the list away, so a large map's rows come into fresh memory each time:
    // tens of megabytes, written once from start to end, as huge pages.
    AdviseHugePages(NodeRowList.data(), NodeRowList.capacity() * sizeof(NodeIndexRow));
    // One row per node the map shows: the two sides share the central topic, whose row is
    // RightRoot's (LeftRoot is only the left side's anchor, drawn as the same topic).
    for (CTreeNode* root : {RightRoot, LeftRoot}) {
        for (CTreeNode* n = root; n; n = CTreeNode::GetNextInSubtree(n, root)) {
            if (n == LeftRoot)
                continue;
            NodeRowList.push_back(NodeIndexRow{n->Title.Text, IsRootNode(n->Parent) ? 1 : 0,
                                               CBasicNode::GetIconIndex(n), n->Code});
        }
    }
}

MapSaveTexts CMapDocument::TakeSaveTexts()
{
    SettleCommit();
    MapSaveTexts texts;
    // The plain text and the search rows only read the nodes: on a map large enough for its
    // commits to be printed apart they are taken on threads of their own, one each, while this
    // one prints the XML (whose host calls stay on this thread). What no thread can be started
    // for is taken on this one.
    auto plainText = [this, &texts] { texts.PlainText = MapPlainText(*this).GetMapPlainText(); };
    auto rows = [this] { BuildNodeIndexRows(); };
    std::future<void> plainApart;
    std::future<void> rowsApart;
    if (CommitsPrintedApart()) {
        try {
            plainApart = std::async(std::launch::async, plainText);
            rowsApart = std::async(std::launch::async, rows);
        } catch (const std::system_error&) {
        }
    }
    // Printed in the commits' piece buffers, which no commit uses now (all are settled above).
    m_snapshotRoom.populator.Stop();
    texts.FullXml = ExportMapXmlPieces(NewestText(), &m_snapshotRoom.arenas);
    if (plainApart.valid())
        plainApart.get();
    else
        plainText();
    if (rowsApart.valid())
        rowsApart.get();
    else
        rows();
    // The rows go with the texts: the document keeps none of them.
    texts.Rows = std::move(NodeRowList);
    NodeRowList.clear();
    Modified = 0;
    return texts;
}
