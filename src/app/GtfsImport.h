#pragma once
// The options page's GTFS-JP import: the import dialog, opened with the folders of the
// options store. When the user asks for the written route at once, the options as they stand
// are applied (the options dialog is done with them, as on its OK) and the session's keypad
// entry becomes that route from its first section; routeAsked then says it is to be set.

#include <QObject>
#include <QString>

class QWidget;

namespace settings {
class OptionsStore;
}

namespace core {
class Session;
}

class GtfsImport : public QObject
{
    Q_OBJECT
public:
    GtfsImport(settings::OptionsStore &store, core::Session &session, QObject *parent = nullptr);

    // The import dialog, modal over the given window (the options dialog that asked).
    void open(QWidget *over);

signals:
    // Once the windows the import was opened over are gone: the entry to set, as the
    // console's "リセット" sets it.
    void routeAsked(const QString &route, const QString &section);

private:
    settings::OptionsStore &m_store;
    core::Session &m_session;
};
