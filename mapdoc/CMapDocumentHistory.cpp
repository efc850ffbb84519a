// The commit step after every edit, undo and redo over the light-form snapshots, the
// autosave file, and what saving the map hands to the library.
#include "mapdoc/CMapDocument.h"

#include "mapdoc/MapPlainText.h"
#include "platform/base/AlignedMapping.h"

#include <algorithm>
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

// A map of fewer tree nodes prints its undo step in a few milliseconds: its commits stay whole.
constexpr size_t kLeastNodesPrintedApart = 20000;

// The documents of this thread whose last commit is being printed apart (CommitChangeApart).
std::vector<CMapDocument*>& CommitsApart()
{
    thread_local std::vector<CMapDocument*> documents;
    return documents;
}

// A copy of `text` in fresh memory that a large text gets as huge pages, with some room to spare:
// the step lends its memory to a later one (TakeStepRoom), whose text is seldom exactly as long.
std::string CopyIntoHugePages(std::string_view text)
{
    std::string copy;
    copy.reserve(text.size() + text.size() / 64);
    AdviseHugePages(copy);
    copy.append(text);
    return copy;
}

} // namespace

void CMapDocument::CommitChange(int initial)
{
    if (initial == 0)
        MarkModified();
    SettleCommit();
    m_snapshotRoom.populator.Stop();
    WriteSnapshotInto(m_snapshotText, &m_snapshotRoom.arenas);
    KeepSnapshot();
}

void CMapDocument::CommitChangeApart(int initial)
{
    if (!CommitsPrintedApart()) {
        CommitChange(initial);
        return;
    }
    if (initial == 0)
        MarkModified();
    SettleCommit();
    m_snapshotRoom.populator.Stop();
    // What the history and the autosave file do on this thread is done before the printer
    // starts; the printer touches neither list, and the file only through its writer's queue.
    std::optional<CString> room = TakeStepRoom();
    RedoList.clear();
    m_autosave.SetFolder(DataFolder);
    const bool autosave = m_autosave.Ready();
    AutosaveName = m_autosave.Name();
    m_printFailure = nullptr;
    // What the autosave file holds beside the light text is taken from the map here, on its own
    // thread; the printer only places it in the printed text.
    AutosaveFile::Inset inset = autosave ? AutosaveExtras(true) : AutosaveFile::Inset{};
    // The printer says when it has read the map: the map may change from then on, while the
    // printed text is copied into its step and handed to the autosave file.
    std::promise<void> mapRead;
    std::future<void> mapReadFuture = mapRead.get_future();
    try {
        m_printer = std::thread([this, autosave, room = std::move(room), inset, mapRead = std::move(mapRead)]() mutable {
            PrintStepApart(autosave, std::move(room), std::move(inset), mapRead);
        });
    } catch (const std::system_error&) {
        // No thread to be had: printed here.
        WriteSnapshotInto(m_snapshotText, &m_snapshotRoom.arenas);
        PushUndoSnapshot(CopyStep(std::move(room)));
        if (autosave) {
            PlaceInset(inset, m_snapshotText);
            m_autosave.Write(m_snapshotText, std::move(inset));
        }
        return;
    }
    m_mapRead = std::move(mapReadFuture);
    CommitsApart().push_back(this);
}

void CMapDocument::PrintStepApart(bool autosave, std::optional<CString> room, AutosaveFile::Inset inset,
                                  std::promise<void>& mapRead)
{
    // The map may change as soon as the printer has read it, while the printed pieces are still
    // being put together into the text.
    bool read = false;
    try {
        WriteSnapshotInto(m_snapshotText, &m_snapshotRoom.arenas, [&] {
            mapRead.set_value();
            read = true;
        });
    } catch (...) {
        m_printFailure = std::current_exception();
        if (!read)
            mapRead.set_value();
        return;
    }
    try {
        m_printedStep = CopyStep(std::move(room));
        if (autosave) {
            PlaceInset(inset, m_snapshotText);
            m_autosave.Write(m_snapshotText, std::move(inset));
        }
    } catch (...) {
        m_printFailure = std::current_exception();
    }
}

bool CMapDocument::CommitsPrintedApart() const
{
    return LeftNodes.size() + RightNodes.size() >= kLeastNodesPrintedApart;
}

void CMapDocument::SettleCommit()
{
    if (!m_printer.joinable())
        return;
    m_printer.join();
    m_mapRead = {};
    std::vector<CMapDocument*>& apart = CommitsApart();
    apart.erase(std::remove(apart.begin(), apart.end(), this), apart.end());
    if (m_printFailure)
        std::rethrow_exception(std::exchange(m_printFailure, nullptr));
    PushUndoSnapshot(std::exchange(m_printedStep, CString()));
}

void CMapDocument::SettleCommits()
{
    // Settling one may not settle another: the list is walked over a copy.
    const std::vector<CMapDocument*> apart = CommitsApart();
    for (CMapDocument* doc : apart)
        doc->SettleCommit();
}

void CMapDocument::FinishMapReads()
{
    for (CMapDocument* doc : CommitsApart())
        if (doc->m_mapRead.valid())
            doc->m_mapRead.wait();
}

bool CMapDocument::CanUndo() const { return UndoList.size() + (m_printer.joinable() ? 1 : 0) > 1; }

void CMapDocument::CommitChangeWhile(int initial, const std::function<void()>& meanwhile)
{
    if (initial == 0)
        MarkModified();
    SettleCommit();
    m_snapshotRoom.populator.Stop();
    std::exception_ptr failure;
    std::thread printer;
    try {
        printer = std::thread([&] {
            try {
                WriteSnapshotInto(m_snapshotText, &m_snapshotRoom.arenas);
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: one after the other.
        WriteSnapshotInto(m_snapshotText, &m_snapshotRoom.arenas);
        meanwhile();
        KeepSnapshot();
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
    KeepSnapshot();
}

std::optional<CString> CMapDocument::TakeStepRoom()
{
    // The snapshot that drops out of the history lends its memory to the new one, so
    // that commits of a large map do not have the system hand out fresh pages each time.
    if (UndoList.size() < kMaxUndoSnapshots)
        return std::nullopt;
    CString text = std::move(UndoList.back());
    DropOldestSnapshot();
    text.Empty();
    return text;
}

CString CMapDocument::CopyStep(std::optional<CString> room)
{
    // A room too small for the text would grow into fresh memory a small page at a time, costing
    // far more than fresh memory taken as huge pages.
    if (room && room->str().capacity() >= m_snapshotText.size()) {
        room->Append(m_snapshotText.data(), static_cast<int>(m_snapshotText.size()));
        return std::move(*room);
    }
    CString text;
    if (m_snapshotRoom.copy.capacity() >= m_snapshotText.size()) {
        // The room made ready for this commit (PrepareSnapshotRoom).
        m_snapshotRoom.copy.assign(m_snapshotText);
        text = CString(std::exchange(m_snapshotRoom.copy, {}));
    } else {
        text = CString(CopyIntoHugePages(m_snapshotText));
    }
    m_snapshotRoom.copy = std::string();
    return text;
}

void CMapDocument::KeepSnapshot()
{
    CString text = CopyStep(TakeStepRoom());
    RedoList.clear();
    // The autosave file takes the written text over; the buffer it hands back serves
    // the next commit.
    m_autosave.SetFolder(DataFolder);
    m_autosave.Write(m_snapshotText, AutosaveInset(m_snapshotText, true));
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
    m_openedText = std::make_shared<const CString>(std::move(storedText));
    m_autosave.SetFolder(DataFolder);
    m_autosave.Write(m_openedText, AutosaveInset(m_openedText->view(), false));
    AutosaveName = m_autosave.Name();
    UndoList.emplace_front();
}

void CMapDocument::DropOldestSnapshot()
{
    if (UndoList.empty())
        return;
    UndoList.pop_back();
    m_openedText.reset();
}

void CMapDocument::EncodeOpenedSnapshot()
{
    if (!m_openedText)
        return;
    // A map read on its own from the same text is what was opened: its light text is the
    // one the commit at opening would have written.
    CMapDocument opened;
    std::string text;
    if (opened.LoadMapXmlText(*m_openedText))
        opened.WriteSnapshotInto(text);
    UndoList.back() = CString(std::move(text));
    m_openedText.reset();
}

void CMapDocument::MarkModified()
{
    if (Modified == 0)
        m_host->MarkTabModified();
    Modified = 1;
}

void CMapDocument::PushUndoSnapshot(const CString& text)
{
    if (UndoList.size() >= kMaxUndoSnapshots)
        DropOldestSnapshot();
    UndoList.push_front(text);
}

void CMapDocument::PushUndoSnapshot(CString&& text)
{
    if (UndoList.size() >= kMaxUndoSnapshots)
        DropOldestSnapshot();
    UndoList.push_front(std::move(text));
}

void CMapDocument::PushRedoSnapshot(const CString& text) { RedoList.push_front(text); }

void CMapDocument::PushRedoSnapshot(CString&& text) { RedoList.push_front(std::move(text)); }

// Snapshots move between the lists rather than being copied: each may be megabytes.
void CMapDocument::OnUndo()
{
    SettleCommit();
    if (UndoList.size() <= 1)
        return;
    if (UndoList.size() == 2)
        EncodeOpenedSnapshot();
    if (!ReloadSnapshot(*std::next(UndoList.begin())))
        return;  // the map stays as it is, and so does the history
    CString current = std::move(UndoList.front());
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
    CString text = std::move(RedoList.front());
    RedoList.pop_front();
    PushUndoSnapshot(std::move(text));
}

bool CMapDocument::ReloadSnapshot(const CString& text)
{
    // Pictures, connection words and digests are not in snapshots: the reload keeps them.
    // A snapshot that does not parse never replaces the map on screen.
    if (!LoadXmlText(text, &CMapDocument::ReadSnapshotElement, true))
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

void CMapDocument::WriteAutosaveFile(const CString& text)
{
    SettleCommit();
    m_autosave.SetFolder(DataFolder);
    m_autosave.Write(text, AutosaveInset(text.view(), true));
    AutosaveName = m_autosave.Name();
}

void CMapDocument::SavedAs(const LibraryItem& item, std::shared_ptr<const CString> fullText)
{
    StoredAs = item;
    if (!fullText)
        return;
    m_autosave.SetFolder(DataFolder);
    const AutosaveFile::Inset inset = AutosaveInset(fullText->view(), false);
    m_autosave.Write(std::move(fullText), inset);
    AutosaveName = m_autosave.Name();
}

void CMapDocument::FlushAutosaveFile()
{
    SettleCommit();
    m_autosave.Flush();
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
    // The plain text and the search rows only read the nodes: a large map's are taken on a
    // thread of their own while this one prints the XML (whose host calls stay on this thread).
    // A thread that cannot be started leaves them to this one.
    auto plainTextAndRows = [this, &texts] {
        texts.PlainText = MapPlainText(*this).GetMapPlainText();
        BuildNodeIndexRows();
    };
    constexpr size_t kLeastNodesApart = 20000;
    std::future<void> apart;
    if (LeftNodes.size() + RightNodes.size() >= kLeastNodesApart) {
        try {
            apart = std::async(std::launch::async, plainTextAndRows);
        } catch (const std::system_error&) {
        }
    }
    texts.FullXml = ExportMapXml();
    if (apart.valid())
        apart.get();
    else
        plainTextAndRows();
    // The rows go with the texts: the document keeps none of them.
    texts.Rows = std::move(NodeRowList);
    NodeRowList.clear();
    Modified = 0;
    return texts;
}
