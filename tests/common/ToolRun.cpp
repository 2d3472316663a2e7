/*
 * Runs a program to its end and collects its output; a failed start, a crash or a time-out returns
 * a ToolRun still at its defaults, without any output.
 */
#include "ToolRun.h"

#include <QProcess>

namespace testcommon {

ToolRun RunTool(const QString &program, const QStringList &args, int timeoutMs,
                const QProcessEnvironment &env)
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    ToolRun r;
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.outBytes = p.readAllStandardOutput();
    r.out = QString::fromUtf8(r.outBytes);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace testcommon
