#pragma once
// Records of a small CSV text held whole, fields as RFC 4180 has them: quoted or bare,
// quotes doubled inside quoted ones, line ends inside quoted ones kept. The callers' files
// differ in what ends a line, so that is the caller's choice; what a record means, blank
// lines and the messages are the caller's too.

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace codec {

class CsvRecordReader
{
public:
    enum class LineEnds {
        LfOrCrLf, // a CR alone is part of the text
        CrLfOrCr, // LF, CR LF or CR alone
    };
    enum class Fault {
        None,
        Unclosed,   // a quoted field runs to the end of the text
        AfterQuote, // something other than a comma or line end after a closing quote
        BareQuote,  // a quote inside a field that is not quoted
    };

    CsvRecordReader(QByteArrayView text, LineEnds ends)
        : m_text(text)
        , m_ends(ends)
    {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    // The record at the current position into fields (at the end: one empty field). False
    // on a fault, which fault() names; the fields read so far are left in fields.
    bool next(std::vector<QByteArray> &fields);
    // The 1-based line where the record last read starts.
    qsizetype recordLine() const { return m_recordLine; }
    // The 1-based line of the position: after a fault, the line it was found on.
    qsizetype line() const { return m_line; }
    Fault fault() const { return m_fault; }
    // Where each field of the record last read starts, as byte offsets into the text (after
    // a fault: up to the field it was found in).
    const std::vector<qsizetype> &fieldStarts() const { return m_starts; }
    // Where the record last read ends: before its line end, or at the end of the text.
    qsizetype recordEnd() const { return m_recordEnd; }
    // After a fault, the byte it was found at: an unclosed field's opening quote, what
    // follows a closing quote, or the stray quote.
    qsizetype faultAt() const { return m_faultAt; }

private:
    bool fail(Fault f, qsizetype at)
    {
        m_fault = f;
        m_faultAt = at;
        return false;
    }
    bool endsField(char c) const;

    QByteArrayView m_text;
    LineEnds m_ends;
    qsizetype m_pos = 0;
    qsizetype m_line = 1;
    qsizetype m_recordLine = 1;
    Fault m_fault = Fault::None;
    std::vector<qsizetype> m_starts;
    qsizetype m_recordEnd = 0;
    qsizetype m_faultAt = 0;
};

} // namespace codec
