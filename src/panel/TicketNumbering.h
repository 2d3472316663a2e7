#pragma once
// The ticket-number labels' numbering styles: what label n shows under each of the twelve
// styles, and the styles' captions. Widget-free: the panel, the options dialog and the other
// display styles share it.

#include <QString>
#include <QtGlobal>

#include <array>

namespace panel {

// The numbering styles, the one table of them: the word label 1 shows (none for the plain
// number styles), the first label that shows a number, what is taken off the label's index
// to get its number, and the style's text in the options' list.
struct NumberingStyle
{
    const char16_t *word;
    int firstNumbered;
    int offset;
    const char16_t *listText;
};

inline constexpr std::array<NumberingStyle, 12> kNumberingStyles = {{
    {nullptr, 1, 0, u"1,2,3..."},
    {nullptr, 1, 1, u"0,1,2..."},
    {u"な し", 2, 1, u"「なし」、1,2..."},
    {u"な し", 2, 0, u"「なし」、2,3..."},
    {u"無 券", 2, 1, u"「無券」、1,2..."},
    {u"無 券", 2, 0, u"「無券」、2,3..."},
    {u"券なし", 2, 1, u"「券なし」、1,2..."},
    {u"券なし", 2, 0, u"「券なし」、2,3..."},
    {u"券無し", 2, 1, u"「券無し」、1,2..."},
    {u"券無し", 2, 0, u"「券無し」、2,3..."},
    {u"", 2, 1, u"(無地)、1,2..."},
    {u"", 2, 0, u"(無地)、2,3..."},
}};

// The caption label n (1..72) gets under numbering style 0..11 (none under -1); pad writes
// single-digit numbers with a leading zero.
QString SeirikenNumText(qint16 style, int n, bool pad);
// The options list's caption of numbering style 0..11: its text and the highest number shown.
QString SeirikenNumStyleCaption(int style);

// Text of the message box shown when writing the ticket-number captions fails.
QString SeirikenNumSetErrorText(int code, const QString &description);

} // namespace panel
