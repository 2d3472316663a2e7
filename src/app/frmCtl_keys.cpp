// Keyboard operation of the console, from the console or a display window: each key clicks its
// button, so a key does what the click does, under the button's own enabled state and with
// its sounds. A button hidden behind the other entry frame cannot be clicked, nor keyed.

#include "frmCtl.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

namespace {

struct KeyBinding
{
    QList<QAbstractButton *> buttons; // the first one in front is clicked
    QList<QKeySequence> keys;
    QString names; // as the tooltip shows them
};

} // namespace

void frmCtl::setupKeys()
{
    constexpr auto keypad = Qt::KeypadModifier;
    std::vector<KeyBinding> bindings;
    for (int k = 0; k <= 9; ++k) {
        const auto key = Qt::Key(Qt::Key_0 + k);
        bindings.push_back({{CommandButton1[k]},
                            {QKeySequence(key), QKeySequence(keypad | key)},
                            QStringLiteral("%1（テンキーも）").arg(k)});
    }
    bindings.push_back({{CommandButton1[10]},
                        {QKeySequence(Qt::Key_R), QKeySequence(keypad | Qt::Key_Slash)},
                        QStringLiteral("R、テンキーの /")});
    bindings.push_back({{CommandButton1[11]},
                        {QKeySequence(Qt::Key_K), QKeySequence(keypad | Qt::Key_Asterisk)},
                        QStringLiteral("K、テンキーの *")});
    bindings.push_back({{Command1[1], Command1[0]},
                        {QKeySequence(Qt::Key_Return), QKeySequence(keypad | Qt::Key_Enter)},
                        QStringLiteral("Enter")});
    bindings.push_back({{Command2[1]},
                        {QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_PageDown)},
                        QStringLiteral("→、PageDown")});
    bindings.push_back({{Command2[0]},
                        {QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_PageUp)},
                        QStringLiteral("←、PageUp")});
    bindings.push_back({{cmdTapeNext}, {QKeySequence(Qt::Key_N)}, QStringLiteral("N")});
    bindings.push_back({{cmdTapeBack}, {QKeySequence(Qt::Key_B)}, QStringLiteral("B")});
    bindings.push_back({{cmdTapeStop}, {QKeySequence(Qt::Key_Escape)}, QStringLiteral("Esc")});
    bindings.push_back({{Check1}, {QKeySequence(Qt::Key_Delete)}, QStringLiteral("Delete")});

    for (const KeyBinding &b : bindings) {
        for (QAbstractButton *button : b.buttons)
            button->setToolTip(QStringLiteral("キー: ") + b.names);
        m_keyActions.push_back({b.keys, [this, buttons = b.buttons] {
                                    for (QAbstractButton *button : buttons) {
                                        // click() does nothing on a disabled button, as a
                                        // mouse click does nothing.
                                        if (button->isVisibleTo(this)) {
                                            button->click();
                                            return;
                                        }
                                    }
                                }});
    }
    addKeyWindow(this);
}

void frmCtl::addKeyWindow(QWidget *window)
{
    m_keyWindows.push_back(window);
    for (const auto &[keys, press] : m_keyActions) {
        auto *shortcut = new QShortcut(window);
        shortcut->setKeys(keys);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, press);
    }
}

QPushButton *frmCtl::addStopButton()
{
    if (m_stopButton)
        return m_stopButton;
    const int row = reserveBottomRow(28);
    m_stopButton = new QPushButton(QStringLiteral("降車ボタン"), this);
    m_stopButton->setGeometry(4, row + 2, width() - 8, 24);
    m_stopButton->setToolTip(QStringLiteral("キー: S, Space"));
    m_stopButton->setFocusPolicy(Qt::NoFocus);
    // Colours through the palette: a style sheet of its own would cost start-up a style.
    QPalette colours = m_stopButton->palette();
    colours.setColor(QPalette::Button, QColor(0xC8, 0x28, 0x1E));
    colours.setColor(QPalette::ButtonText, Qt::white);
    m_stopButton->setPalette(colours);
    QFont font = m_stopButton->font();
    font.setBold(true);
    m_stopButton->setFont(font);
    m_stopButton->show();
    const QList<QKeySequence> keys = {QKeySequence(Qt::Key_S), QKeySequence(Qt::Key_Space)};
    m_keyActions.push_back({keys, [this] { m_stopButton->click(); }});
    for (QWidget *window : m_keyWindows) {
        auto *shortcut = new QShortcut(window);
        shortcut->setKeys(keys);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, m_stopButton, &QPushButton::click);
    }
    return m_stopButton;
}
