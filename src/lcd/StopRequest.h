#pragma once
// The passenger's stop button: the first press lights 次とまります and chimes, presses while
// it is lit do nothing, and the lamp goes out when the next stop is shown (during a timed ride,
// when the doors open).

#include <QObject>

namespace lcd {

class StopRequest : public QObject
{
    Q_OBJECT
public:
    bool lit() const { return m_lit; }
    // row: the fare-table row shown when the button was pressed. Returns whether the press
    // lit the lamp.
    bool press(int row);
    // A stop was shown: the lamp goes out once a stop other than the pressed one is shown.
    void rowShown(int row);
    void clear();
    // A timed ride's rules: a refused press does nothing (no chime, no lamp: nobody may alight
    // at the stop asked for), and a held lamp stays lit across stops until clear() (the doors).
    void setRules(bool refused, bool held);
    bool refused() const { return m_refused; }

signals:
    void changed(bool lit);
    // The press that lit the lamp: time for the chime.
    void lamped();

private:
    bool m_lit = false;
    int m_row = 0;
    bool m_refused = false;
    bool m_held = false;
};

} // namespace lcd
