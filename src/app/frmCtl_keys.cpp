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

#include "panel/Form1.h"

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
    addKeyWindow(m_panel);
}

void frmCtl::addKeyWindow(QWidget *window)
{
    for (const auto &[keys, press] : m_keyActions) {
        auto *shortcut = new QShortcut(window);
        shortcut->setKeys(keys);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, press);
    }
}
