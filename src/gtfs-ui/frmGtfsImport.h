#pragma once
// The import dialog: a GTFS-JP feed (a folder or a .zip) read on a thread of its own, its
// route patterns listed and searchable, the fare matrix of the chosen one shown before
// anything is written, and the route's files written into the fare-data and announcement
// folders of the options page. The feed reading and the route files are src/gtfs's, the
// fare notices that colour the matrix src/check's; this dialog only shows them.

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>
#include <thread>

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
class FareMatrixModel;
class NoticeList;

class frmGtfsImport : public QDialog
{
    Q_OBJECT
public:
    frmGtfsImport(const QString &fareFolder, const QString &announcementFolder,
                  QWidget *parent = nullptr);
    ~frmGtfsImport() override;

    // Reads the feed on a thread of its own; feedLoaded tells when it is done.
    void loadFeed(const QString &path);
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
    QProgressBar *prgLoad = nullptr;
    QLineEdit *txtSearch = nullptr;
    QTreeWidget *lstPatterns = nullptr;
    QLineEdit *txtNumber = nullptr;
    QComboBox *cboTickets = nullptr; // 0 each stop, 1 fare stages
    QCheckBox *chkMissing = nullptr;
    QSpinBox *spnMissing = nullptr;
    QTableView *tblMatrix = nullptr;
    NoticeList *lstNotices = nullptr;
    QPlainTextEdit *txtMessages = nullptr;
    QLabel *lblTarget = nullptr;
    QPushButton *cmdWrite = nullptr;
    QPushButton *cmdClose = nullptr;

signals:
    void feedLoaded(bool ok);

private:
    void setupWidgets();
    void setupConnections();
    void chooseFeed(bool zip);
    void onLoaded(std::shared_ptr<gtfs::Result<gtfs::Feed>> result,
                  std::shared_ptr<std::optional<check::FeedCheck>> checks);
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
    std::thread m_reader;
    bool m_loading = false;
    QString m_written;
    bool m_setNow = false;
};
