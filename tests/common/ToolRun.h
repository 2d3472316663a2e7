#pragma once
// One of our command-line tools run as its users run it: the exit status and what it wrote.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testcommon {

struct ToolRun
{
    int exitCode = -1; // -1: it crashed or did not end in time
    QByteArray outBytes;
    QString out; // standard output as UTF-8
    QString err; // standard error as UTF-8
};

// env: the tool's environment; empty: the test's own.
ToolRun RunTool(const QString &program, const QStringList &args, int timeoutMs = 60000,
                const QProcessEnvironment &env = {});

} // namespace testcommon
