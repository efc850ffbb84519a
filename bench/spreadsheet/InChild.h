#pragma once
// Runs one phase of a timed driver in a child process, so that each phase reports its own
// peak memory. What the parent has printed is flushed first, so the child does not print it
// again.
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

// The phase's result (0 on success), or 1 when the child did not exit normally.
template <class Phase>
int InChild(Phase phase)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const int result = phase();
        std::fflush(stdout);
        std::_Exit(result);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
