#pragma once
// What a test scripts for one kind of box that asks the user: while a script exists, every box
// of that kind is logged on it (as a `Shown`), and the answers queued on it are given in order
// without showing anything; once they are used up the boxes are shown and run as usual. A newer
// script stands in for the one before until it ends. One script at a time per kind, on the
// user-interface thread.
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace controls {

template <class Shown, class Result>
class AnswerScript {
public:
    AnswerScript() : m_previous(Slot()) { Slot() = this; }
    ~AnswerScript() { Slot() = m_previous; }
    AnswerScript(const AnswerScript&) = delete;
    AnswerScript& operator=(const AnswerScript&) = delete;

    // The script in effect, or null.
    static AnswerScript* Current() { return Slot(); }

    void Answer(Result result) { m_answers.push_back(result); }
    const std::vector<Shown>& Log() const { return m_log; }
    std::size_t Pending() const { return m_answers.size(); }

    // Used by the box: the next queued answer, false when there is none.
    bool Take(Result* result)
    {
        if (m_answers.empty())
            return false;
        *result = m_answers.front();
        m_answers.pop_front();
        return true;
    }
    void Record(Shown shown) { m_log.push_back(std::move(shown)); }

private:
    static AnswerScript*& Slot()
    {
        static AnswerScript* current = nullptr;
        return current;
    }

    std::deque<Result> m_answers;
    std::vector<Shown> m_log;
    AnswerScript* m_previous;
};

} // namespace controls
