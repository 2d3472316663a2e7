#include "GtfsImport.h"

#include <QTimer>

#include "core/Session.h"
#include "gtfs-ui/frmGtfsImport.h"
#include "settings/OptionsStore.h"

GtfsImport::GtfsImport(settings::OptionsStore &store, core::Session &session, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_session(session)
{}

void GtfsImport::open(QWidget *over)
{
    const settings::OptionState &o = m_store.options();
    gtfsui::frmGtfsImport dialog(o.FareDataFolder, o.AnnouncementFolder, over);
    dialog.exec();
    if (!dialog.setRouteNow())
        return;
    const QString number = dialog.writtenNumber();
    // The options are taken as they stand, so that the route is set with the folders it was
    // written to; it is set once the options dialog's loop has ended, from the first section.
    m_store.apply();
    QTimer::singleShot(0, this, [this, number] {
        const QString section = QStringLiteral("1");
        m_session.setEntry(number, section);
        emit routeAsked(number, section);
    });
}
