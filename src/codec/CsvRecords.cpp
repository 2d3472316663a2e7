/*
 * Cuts a byte text into records, one per call of next(), by walking a single position forward
 * field by field. Each call starts with the field starts and the fault cleared. On a fault the
 * position stays where scanning stopped and is not moved on to the next record.
 */
#include "CsvRecords.h"

namespace codec {

bool CsvRecordReader::endsField(char c) const
{
    return c == ',' || c == '\n' || (c == '\r' && m_ends == LineEnds::CrLfOrCr);
}

bool CsvRecordReader::next(std::vector<QByteArray> &fields)
{
    fields.clear();
    m_starts.clear();
    m_fault = Fault::None;
    m_recordLine = m_line;
    const qsizetype n = m_text.size();
    for (;;) {
        QByteArray value;
        const qsizetype start = m_pos;
        m_starts.push_back(start);
        if (m_pos < n && m_text[m_pos] == '"') {
            ++m_pos;
            for (;;) {
                if (m_pos >= n)
                    return fail(Fault::Unclosed, start);
                const char c = m_text[m_pos++];
                if (c == '"') {
                    // Two quotes in a row stand for one and the field goes on: "a""b" in the text
                    // gives a"b.
                    if (m_pos < n && m_text[m_pos] == '"') {
                        value += '"';
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                if (c == '\n')
                    ++m_line;
                value += c;
            }
            m_recordEnd = m_pos;
            // endsField() does not count a CR in this mode, so without this step the CR of a CR LF
            // after a closing quote would be reported as AfterQuote.
            if (m_ends == LineEnds::LfOrCrLf && m_pos + 1 < n && m_text[m_pos] == '\r' &&
                m_text[m_pos + 1] == '\n')
                ++m_pos;
            if (m_pos < n && !endsField(m_text[m_pos]))
                return fail(Fault::AfterQuote, m_pos);
        } else {
            while (m_pos < n && !endsField(m_text[m_pos]))
                ++m_pos;
            QByteArrayView bare = m_text.sliced(start, m_pos - start);
            // Only a CR that ends the line goes; one inside the text is the text's.
            if (m_ends == LineEnds::LfOrCrLf && bare.endsWith('\r') &&
                (m_pos >= n || m_text[m_pos] == '\n'))
                bare.chop(1);
            if (const qsizetype quote = bare.indexOf('"'); quote >= 0)
                return fail(Fault::BareQuote, start + quote);
            m_recordEnd = start + bare.size();
            value = bare.toByteArray();
        }
        fields.push_back(value);
        // A comma promises another field even at the end of the text: "a," yields a and then an
        // empty field.
        if (m_pos < n && m_text[m_pos] == ',') {
            ++m_pos;
            continue;
        }
        // CR and LF are taken in one go, so CR LF counts as one line.
        if (m_pos < n && m_text[m_pos] == '\r')
            ++m_pos;
        if (m_pos < n && m_text[m_pos] == '\n')
            ++m_pos;
        ++m_line;
        return true;
    }
}

} // namespace codec
