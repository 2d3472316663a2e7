/*
 * Latches one press into a lamp that rowShown or clear puts out, emitting changed only on a real
 * change.
 */
#include "StopRequest.h"

namespace lcd {

bool StopRequest::press(int row)
{
    if (m_lit || m_refused)
        return false;
    m_lit = true;
    m_row = row;
    emit changed(true);
    emit lamped();
    return true;
}

void StopRequest::rowShown(int row)
{
    if (m_lit && !m_held && row != m_row)
        clear();
}

// A lamp already lit stays lit when refused turns true.
void StopRequest::setRules(bool refused, bool held)
{
    m_refused = refused;
    m_held = held;
}

void StopRequest::clear()
{
    if (!m_lit)
        return;
    m_lit = false;
    emit changed(false);
}

} // namespace lcd
