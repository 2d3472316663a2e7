#pragma once
// Runs a piece of the program in a child process, so that a limit set there (file size,
// memory, time) or a hang or crash stays there: the parent gets what the piece said, or why it
// said nothing.

#include <QByteArray>
#include <QString>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace childrun {

struct Outcome
{
    bool finished = false; // the piece returned (no crash, no hang)
    QString said;          // what it returned
    QString why;           // when not finished: what happened instead
};

// limit: run in the child before the piece (a setrlimit, say). The child is killed after
// seconds.
inline Outcome Run(const std::function<QString()> &piece, const std::function<void()> &limit = {},
                   unsigned seconds = 20)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {false, {}, QStringLiteral("no pipe")};
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        alarm(seconds);
        if (limit)
            limit();
        const QByteArray said = "=" + piece().toUtf8();
        for (qsizetype done = 0; done < said.size();) {
            const ssize_t n = ::write(fds[1], said.constData() + done, size_t(said.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        _exit(0);
    }
    ::close(fds[1]);
    QByteArray got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return {false,
                {},
                WTERMSIG(status) == SIGALRM
                    ? QStringLiteral("hung")
                    : QStringLiteral("killed by signal %1").arg(WTERMSIG(status))};
    if (!got.startsWith('='))
        return {false, {}, QStringLiteral("exited without an answer")};
    return {true, QString::fromUtf8(got.mid(1)), {}};
}

} // namespace childrun
