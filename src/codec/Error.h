#pragma once
// A reader's or an operation's failure as a value: what kind (each reader has its own
// kinds), where, and why in the system's own words. Where is what the format has: the file,
// a 1-based line and column for text (a table with a header may name the column instead),
// a byte offset for binary data; the parts not known stay empty or 0. Windows turn it into
// the system's message box; tools print it.

#include <QString>

namespace codec {

// Column: qsizetype for a 1-based column, QString for a column named by a table's header.
template<class K, class Column = qsizetype> struct Error
{
    using Kind = K;
    // In this order so that a reader can write {file, line, column, message, kind}.
    QString file;       // empty when the caller names the file itself
    qsizetype line = 0; // 1-based; 0: not a line's (a binary format, or the file as a whole)
    Column column{};    // 0 or empty: the line as a whole
    QString message;    // the system's own words, shown as they stand
    Kind kind{};
    qint64 offset = 0; // bytes from the start, for binary formats

    // For a text format's reader: a line (and the caller's file, if any).
    static Error atLine(Kind kind, qsizetype line, const QString &message)
    {
        Error e;
        e.kind = kind;
        e.line = line;
        e.message = message;
        return e;
    }
    // For a binary format's reader.
    static Error atOffset(Kind kind, qint64 offset, const QString &message)
    {
        Error e;
        e.kind = kind;
        e.offset = offset;
        e.message = message;
        return e;
    }

    // "file: message", or "file:line:column: message" for a line's. A reader whose
    // messages place these otherwise declares `QString ErrorText(const Error &)` beside its
    // kinds, and that is used instead.
    QString text() const
    {
        if constexpr (requires { ErrorText(*this); })
            return ErrorText(*this);
        else if (line == 0)
            return QStringLiteral("%1: %2").arg(file, message);
        else
            return QStringLiteral("%1:%2:%3: %4").arg(file).arg(line).arg(column).arg(message);
    }
};

} // namespace codec
