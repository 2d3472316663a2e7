/*
 * Stores the option state and stays silent on an equal one, which ends echoes between listeners.
 */
#include "OptionsStore.h"

namespace settings {

OptionsStore::OptionsStore(QObject *parent)
    : QObject(parent)
{}

void OptionsStore::set(const OptionState &options)
{
    if (options == m_options)
        return;
    m_options = options;
    emit changed();
}

void OptionsStore::apply()
{
    emit applied();
}

} // namespace settings
