#pragma once
// Code page 932 (Microsoft Shift_JIS with the NEC and IBM extensions) and the little-endian
// record I/O that every file format of the system shares. Text lives as UTF-16 in memory;
// files, the settings record and everything handed to the resource library are code page 932.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace codec {

// Bytes that cannot be decoded (a lone lead byte, an unassigned code) become U+FFFD; the
// rest of the text is kept.
QString fromCp932(QByteArrayView bytes);

// Characters without a code page 932 form become '?'; ok (when given) says whether every
// character had one.
QByteArray toCp932(QStringView text, bool *ok = nullptr);

// Whether the text can be stored in code page 932 and read back the same.
bool canEncodeCp932(QStringView text);

// Length of the text in code page 932 bytes.
qsizetype byteLength(QStringView text);

// Bytes [start, start + count) of a code page 932 byte string, 1-based like the byte-wise
// string functions of the resource library; empty past the end.
QByteArray byteRange(QByteArrayView bytes, qsizetype start, qsizetype count);

} // namespace codec
