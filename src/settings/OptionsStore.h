#pragma once
// The one OptionState of the running program. The options dialog edits it (each change of a
// control is committed at once: the dialog has no cancel), the settings file fills it, and the
// session and the console read it at the moment of use or follow changed(). The panel and the
// LCD show the display options only once they are applied (OK, the start-up, the settings
// file's last step): they follow applied(), not every change made while the dialog is open.

#include <QObject>

#include "OptionState.h"

namespace settings {

class OptionsStore : public QObject
{
    Q_OBJECT
public:
    explicit OptionsStore(QObject *parent = nullptr);

    const OptionState &options() const { return m_options; }
    // Replaces the whole state; changed() follows when anything differs.
    void set(const OptionState &options);
    // The display options as they stand are to be shown now.
    void apply();

signals:
    void changed();
    void applied();

private:
    OptionState m_options;
};

} // namespace settings
