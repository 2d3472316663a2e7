#include "GtfsImport.h"

#include <QTimer>

#include "frmCtl.h"
#include "gtfs-ui/frmGtfsImport.h"
#include "settings/frmOption.h"

void ConnectGtfsImport(frmOption *options, frmCtl *ctl)
{
    QObject::connect(options, &frmOption::gtfsImportRequested, ctl, [options, ctl] {
        const OptionState &o = options->Options();
        frmGtfsImport dialog(o.FareDataFolder, o.AnnouncementFolder, options);
        dialog.exec();
        if (!dialog.setRouteNow())
            return;
        const QString number = dialog.writtenNumber();
        // Closed as by its OK, so that the route is set with the folders it was written to;
        // the console sets it once the options dialog is gone, from the first section.
        options->Command4_Click();
        QTimer::singleShot(0, ctl, [ctl, number] {
            ctl->session().setEntry(number, QStringLiteral("1"));
            ctl->SetRoute(number, QStringLiteral("1"));
        });
    });
}
