#pragma once
// The passenger's stop button: the first press lights 次とまります and chimes, presses while
// it is lit do nothing, and the lamp goes out when the next stop is shown.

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

signals:
    void changed(bool lit);
    // The press that lit the lamp: time for the chime.
    void lamped();

private:
    bool m_lit = false;
    int m_row = 0;
};

} // namespace lcd
