#pragma once
// The import dialog: a GTFS-JP feed (a folder or a .zip) read on a pool thread, its
// route patterns listed and searchable, the fare matrix of the chosen one shown before
// anything is written, and the route's files written into the fare-data and announcement
// folders of the options page. The feed reading and the route files are src/gtfs's, the
// fare notices that colour the matrix src/check's; this dialog only shows them.

#include <QDialog>
#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

#include "check/FareCheck.h"
#include "gtfs/Feed.h"
#include "gtfs/RouteBuild.h"

class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace checkui {
class NoticeList;
}

namespace gtfsui {

class FareMatrixModel;

class frmGtfsImport : public QDialog
{
    Q_OBJECT
public:
    frmGtfsImport(const QString &fareFolder, const QString &announcementFolder,
                  QWidget *parent = nullptr);
    ~frmGtfsImport() override;

    // Reads the feed on a pool thread; feedLoaded tells when it is done. A load is stopped
    // by cancelLoad() or by closing the dialog, which never waits for it.
    void loadFeed(const QString &path);
    void cancelLoad();
    bool isLoading() const { return m_loading; }
    // The number written last, and whether the user asked to set that route at once.
    QString writtenNumber() const { return m_written; }
    bool setRouteNow() const { return m_setNow; }
    // The pattern shown in the matrix, or none.
    const gtfs::BuiltRoute *builtRoute() const { return m_built ? &*m_built : nullptr; }
    // The fare notices of the pattern shown: its pairs, its stops and its route.
    const std::vector<check::Notice> &notices() const { return m_notices; }

    QLineEdit *txtFeed = nullptr;
    QPushButton *cmdChooseFolder = nullptr;
    QPushButton *cmdChooseZip = nullptr;
    QPushButton *cmdLoad = nullptr;
    QPushButton *cmdCancelLoad = nullptr;
    QProgressBar *prgLoad = nullptr;
    QLineEdit *txtSearch = nullptr;
    QTreeWidget *lstPatterns = nullptr;
    QLineEdit *txtNumber = nullptr;
    QComboBox *cboTickets = nullptr; // 0 each stop, 1 fare stages
    QCheckBox *chkMissing = nullptr;
    QSpinBox *spnMissing = nullptr;
    QTableView *tblMatrix = nullptr;
    checkui::NoticeList *lstNotices = nullptr;
    QPlainTextEdit *txtMessages = nullptr;
    QLabel *lblTarget = nullptr;
    QPushButton *cmdWrite = nullptr;
    QPushButton *cmdClose = nullptr;

signals:
    void feedLoaded(bool ok);

private:
    // What a load hands back: the feed, and the checks of its fare tables when they could
    // be made.
    struct LoadResult
    {
        gtfs::Result<gtfs::Feed> feed;
        std::optional<check::FeedCheck> checks;
    };
    using Loaded = std::shared_ptr<LoadResult>;
    void setupWidgets();
    void setupConnections();
    void chooseFeed(bool zip);
    void onLoaded(Loaded result);
    void fillPatterns();
    void filterPatterns(const QString &text);
    void rebuild();
    void write();
    void showMessage(const QString &text, bool error);
    const gtfs::Pattern *currentPattern() const;

    QString m_fareFolder;
    QString m_announcementFolder;
    std::unique_ptr<gtfs::Feed> m_feed;
    std::optional<gtfs::BuiltRoute> m_built;
    // A pattern with pairs no rule prices is shown (0 in those cells) but cannot be written.
    std::optional<gtfs::BuiltRoute> m_preview;
    std::optional<check::FeedCheck> m_checks;
    std::vector<check::Notice> m_notices;
    FareMatrixModel *m_matrix = nullptr;
    QFuture<Loaded> m_load;
    bool m_loading = false;
    QString m_written;
    bool m_setNow = false;
};

} // namespace gtfsui
