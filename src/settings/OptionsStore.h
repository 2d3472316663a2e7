#pragma once
// The one OptionState of the running program. The options dialog edits it (each change of a
// control is committed at once: the dialog has no cancel), the settings file fills it, and the
// session, the console, the panel and the LCD read it at the moment of use or follow changed().

#include <QObject>

#include "OptionState.h"

class OptionsStore : public QObject
{
    Q_OBJECT
public:
    explicit OptionsStore(QObject *parent = nullptr);

    const OptionState &options() const { return m_options; }
    // Replaces the whole state; changed() follows when anything differs.
    void set(const OptionState &options);

signals:
    void changed();

private:
    OptionState m_options;
};
