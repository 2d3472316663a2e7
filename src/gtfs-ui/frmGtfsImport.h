#pragma once
// The import dialog: a GTFS-JP feed (a folder or a .zip) read on a thread of its own, its
// route patterns listed and searchable, the fare matrix of the chosen one shown before
// anything is written, and the route's files written into the fare-data and announcement
// folders of the options page. The feed reading and the route files are src/gtfs's; this
// dialog only shows them.

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>
#include <thread>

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
    void onLoaded(std::shared_ptr<gtfs::Result<gtfs::Feed>> result);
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
    FareMatrixModel *m_matrix = nullptr;
    std::thread m_reader;
    bool m_loading = false;
    QString m_written;
    bool m_setNow = false;
};
