#pragma once
// The options dialog "オプション": six pages of controls over the one OptionState. The state
// is the truth; the pages are built the first time the dialog is shown (or a caller asks
// for them), from the state, and from then on every control change, by the user or by the
// program, lands in the state and re-runs the enabling rules at once; there is no Cancel.
// Writes from outside (start-up defaults, the settings file) change the state and, once the
// pages exist, their controls. "OK" applies the display options (SetProp: the store's
// applied(), which the panel follows); options applied while the dialog is open close it.
// Arrays of controls keep the indexes the settings file and the other windows use; they are
// null until the pages are built.

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

#include "OptionState.h"
#include "OptionsStore.h"
#include "reslib/reslib.h"

class M_Degit;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace settings {
class ColorButton;
class NotifyLabel;
class PageButton;
} // namespace settings

class frmOption : public QDialog
{
    Q_OBJECT
public:
    // store: the options edited; none gives the dialog one of its own.
    explicit frmOption(settings::OptionsStore *store = nullptr, QWidget *parent = nullptr);
    ~frmOption() override;

    const settings::OptionState &Options() const { return m_store->options(); }
    settings::OptionsStore &store() { return *m_store; }
    // Replaces the whole state, the controls following when the pages exist.
    void setOptions(const settings::OptionState &options);
    // Builds the pages from the state; nothing when they exist. Showing the dialog does it.
    void ensurePages();
    bool pagesBuilt() const { return m_pages != nullptr; }

    // The display options as they stand are to be shown: the store's apply().
    void SetProp();
    // "OK": SetProp; the dialog closes on it, as on any apply while it is open.
    void Command4_Click();
    // A folder from the folder dialog; empty when cancelled.
    QString GetPathString();
    // Lets the user choose the colour of one colour button; a cancel keeps it.
    void GetBtnColor(settings::ColorButton *button);
    // Fills the numbering-style list and selects its first entry.
    void AddComboItem();
    // The preview cell takes the three digit colours of Command8(0..2); the dialog does it
    // whenever they change.
    void ApplyPreviewColors();
    // Loads a ticket plug-in's description into page 6: 0 failure, 2 success. The store's
    // plug-in, when another client names one, is loaded by the dialog itself.
    int SetPlgin(const QString &path);
    // A plug-in named in the settings file that SetPlgin() refused: says why once the windows
    // are up, in a box that does not hold the start-up or the console.
    void ReportPluginRefused(const QString &path);

    // Writers for the start-up defaults and the settings file.
    void setAutoTicketNumbers(bool on);
    void setTicketNumberColors(const std::array<Colorref, 3> &colors);
    void setCustomColors(const reslib::CustomColorTable &colors);

    int currentPage() const;
    // The numbering-style captions, index 0..11.
    static QString TicketNumberStyleCaption(int index);

    // Pages: the six push-like page buttons and their frames.
    std::array<settings::PageButton *, 6> Option1{};
    std::array<QGroupBox *, 6> fraPage{};
    QPushButton *Command4 = nullptr; // "OK"

    // Page 1: data folders.
    std::array<QLineEdit *, 2> Text2{};
    std::array<QPushButton *, 2> Command3{};  // "..." folder choice
    std::array<QPushButton *, 2> Command10{}; // open in the file manager
    QPushButton *cmdGtfsImport = nullptr;     // routes from a GTFS-JP feed into these folders

    // Page 2: ticket-number labels and panel pictures.
    QCheckBox *Check1 = nullptr;
    QFrame *fraTicketNumbers = nullptr; // a frame without caption, enabled while Check1 is checked
    QLabel *Label15 = nullptr;
    std::array<settings::ColorButton *, 3> Command5{}; // label colour at OFF, ON1, ON2
    QComboBox *Combo2 = nullptr;
    QCheckBox *Check2 = nullptr;
    QGroupBox *fraPanel = nullptr;
    // 0 built-in automatically, 1 individually; OFF 7 built-in / 6 user; ON1 3 / 2; ON2 4 / 5.
    std::array<QRadioButton *, 8> Option3{};
    std::array<QGroupBox *, 3> fraPanelMode{}; // shown while Option3(1) is chosen
    std::array<QLineEdit *, 3> txtSelectPanel{};
    std::array<QPushButton *, 3> Command6{};
    QLabel *Label12 = nullptr; // the yellow bar under the note
    QLabel *Label5_1 = nullptr;
    QPushButton *cmdDisplayStyle = nullptr; // the display style's own dialog

    // Page 3: digit colours and information digits.
    QGroupBox *fraDigitColors = nullptr;
    std::array<settings::ColorButton *, 3> Command8{}; // back, unlit, lit
    M_Degit *M_Degit1 = nullptr;
    QGroupBox *fraInfoDigits = nullptr;
    // 0 stop order, 1 ticket number, 2 route number, 3 data column, 4 count from zero.
    std::array<QCheckBox *, 5> Check3{};
    // Cells of 0..3 (0 stop order, 1 ticket number, 2 route number, 3 data column) and the
    // data column in 4.
    std::array<QComboBox *, 5> Combo4{};
    QLabel *Label7 = nullptr;

    // Page 4: stop-name display.
    std::array<settings::ColorButton *, 2> Command9{}; // back, fore
    QComboBox *Combo3 = nullptr;
    QCheckBox *Check4 = nullptr;
    QCheckBox *chkBitmapFace = nullptr;

    // Page 5: sounds. Boxes 0 route set, 1 reset, 3 pre-announcement always, 4..6 by flag,
    // 7 step always, 8..10 by column value. Index 2 is unused and stays null.
    std::array<QLineEdit *, 11> txtSelectSound{};
    std::array<QPushButton *, 11> cmdSelectSound{};
    // 0 step always, 1 step by column; 2 pre-announcement always, 3 by flag.
    std::array<QRadioButton *, 4> Option2{};
    std::array<QPushButton *, 2> Option5{}; // 1 step sounds, 0 pre-announcement sounds
    QStackedWidget *stkSound = nullptr;
    QGroupBox *fraStepSound = nullptr;
    QGroupBox *fraPreSound = nullptr;
    std::array<QRadioButton *, 2> Option6{}; // step sound: 0 synchronous, 1 asynchronous
    std::array<QRadioButton *, 2> Option7{}; // pre-announcement: 0 synchronous, 1 asynchronous
    QComboBox *Combo1 = nullptr;
    QLabel *Label1_7 = nullptr;

    // Page 6: ticket preview.
    QCheckBox *chkUseSeiriPrev = nullptr;
    QGroupBox *fraPlugin = nullptr;
    QLineEdit *txtSeiriPlgDir = nullptr;
    QPushButton *Command1 = nullptr;  // choose a plug-in
    QPushButton *Command11 = nullptr; // clear the plug-in
    QListWidget *List1 = nullptr;
    QPlainTextEdit *txtPlginComment = nullptr;
    QGroupBox *fraDate = nullptr;
    std::array<QRadioButton *, 3> Option4{};
    QLabel *Label14 = nullptr;
    settings::NotifyLabel *Label10 = nullptr; // the fixed date, yyyy/mm/dd
    QPushButton *Command7 = nullptr;

    // Page 6 plug-in buttons: "..." and the cross.
    void onChoosePlugin();
    void onClearPlugin();

    void setVisible(bool visible) override;

signals:
    // A plug-in was loaded: whoever shows its ticket sizes the preview and lists the
    // companies from it.
    void ticketPluginLoaded(const QString &path, const reslib::PluginInfo &info);
    // A plug-in is being chosen: the companies of the one before no longer apply, whatever
    // comes of the choice.
    void ticketPluginChoosing();
    // The import from a GTFS-JP feed was asked for; the program opens its dialog.
    void gtfsImportRequested();
    // The display style's dialog was asked for (its settings are not in the settings file).
    void displayStyleRequested();

public slots:
    // No Cancel and no close box: Escape and a close request leave the dialog as it is.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupPages();
    void setupPage1();
    void setupPage2();
    void setupPage3();
    void setupPage4();
    void setupPage5();
    void setupPage6();
    void setupWiring();
    void Form_Load();

    void readControls();
    void writeControls();
    void fillPluginPage();
    void applyRules();
    void onControlChanged();

    void showPage(int index);
    void chooseFolder(int index);
    void openFolder(int index);
    void choosePanelFile(int index);
    void chooseSoundFile(int index);
    void chooseFixedDate();

    // The state as the controls hold it; committed to the store at every change.
    settings::OptionState m_options;
    std::unique_ptr<settings::OptionsStore> m_ownStore;
    settings::OptionsStore *m_store;
    QStackedWidget *m_pages = nullptr;
    QButtonGroup *m_pageGroup = nullptr;
    bool m_writing = false; // the controls are being made or given the state; it stays put
    // The plug-in whose description page 6 shows, as loaded by SetPlgin().
    QString m_pluginPath;
    QString m_pluginTried; // the path SetPlgin() was last given
    reslib::PluginInfo m_pluginInfo{};
};
