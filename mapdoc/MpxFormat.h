#pragma once
// MPX project-exchange records (*.mpx): the map written as a task list whose outline
// levels follow the tree, and read back from any MPX file that lists the name and the
// outline level of its tasks.
//
// Titles that hold the separator, a double quote or a line break are written as quoted
// fields (inner quotes doubled, the line break kept inside the quotes), and the reader
// joins a quoted field that goes on over several lines, so such titles survive the trip.
#include "platform/base/CString.h"

class CMapDocument;
class CTextFileWrite;
class CTreeNode;

class MpxFormat {
public:
    // Files larger than this are not read.
    static constexpr long long kMaxFileBytes = 64LL << 20;

    explicit MpxFormat(CMapDocument& doc) : m_doc(doc) {}

    // Writes the header records and one task per node (the central topic as task 1 at
    // level 1) in the code page with CR LF line ends, through a temporary file; false
    // when the file cannot be written.
    bool ExportMpx(const CString& path);
    // Writes task records for the node and its subtree, the node at `level`, numbering
    // with the running MPX id.
    void AppendMpxTaskRecords(CTextFileWrite& file, const CTreeNode* node, int level);

    // Reads the tasks of an MPX file into the map (emptied by the caller): the level-1
    // task names the central topic, deeper tasks become nodes under the selected node.
    // A file whose first task has level 0 (a project summary task) has that task name
    // the central topic and its level-1 tasks become the first nodes. False, with the
    // map unchanged, when the file cannot be read, does not begin with "MPX", or holds a
    // task without a level or with a level below the central topic's.
    // A file that ends inside a quoted field, or that holds no task at all, was cut short: it
    // is refused as well, with nothing applied.
    bool ImportMpx(const CString& path);
    // Why the last import refused its file, for the user (empty when it did not, or when the
    // file could not be opened at all).
    const CString& Failure() const { return m_failure; }

private:
    void WriteTask(CTextFileWrite& file, int level, const CString& title);

    bool Refuse(const char* cause);

    CMapDocument& m_doc;
    int m_mpxId = 0;
    CString m_failure;
};
