#include "reslib.h"

namespace reslib {

// Placeholder until the digit settings dialog is built: reports a cancel and leaves the
// values as they were.
int Call_dlg100(QWidget *, qint16, qint16 *, qint16 *, qint16 *)
{
    return 0;
}

} // namespace reslib
