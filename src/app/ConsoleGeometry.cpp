/*
 * Reads the place and size of the console's controls from the live widgets and turns them into a
 * table of names and rectangles. ConsoleGeometry builds the list in a fixed order, passing each
 * widget through one helper that converts its place to console coordinates. ConsoleGeometryJson
 * calls it and adds the console's own size. Nothing is cached, so each call reports the layout as
 * it stands at that moment.
 */
#include "ConsoleGeometry.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "frmCtl.h"

std::vector<ConsoleControlPlace> ConsoleGeometry(const frmCtl &c)
{
    std::vector<ConsoleControlPlace> places;
    const auto add = [&](const QString &name, const QWidget *w) {
        // A null pointer gives no entry, so a reader must allow for a missing name. mapTo needs
        // the console to be an ancestor of the widget; it adds up the offsets of any parents
        // between them, where pos() would stop at the direct parent.
        if (w)
            places.push_back({name, QRect(w->mapTo(&c, QPoint(0, 0)), w->size())});
    };
    const auto indexed = [](const char *name, size_t i) {
        return QStringLiteral("%1[%2]").arg(QLatin1String(name)).arg(i);
    };
    for (size_t k = 0; k < c.CommandButton1.size(); ++k)
        add(indexed("CommandButton1", k), c.CommandButton1[k]);
    for (size_t i = 0; i < c.Label2.size(); ++i)
        add(indexed("Label2", i), c.Label2[i]);
    for (size_t i = 0; i < c.Command1.size(); ++i)
        add(indexed("Command1", i), c.Command1[i]);
    add(QStringLiteral("Check1"), c.Check1);
    for (size_t i = 0; i < c.Command2.size(); ++i)
        add(indexed("Command2", i), c.Command2[i]);
    add(QStringLiteral("grpM_Tape"), c.grpM_Tape);
    add(QStringLiteral("cmdTapeBack"), c.cmdTapeBack);
    add(QStringLiteral("cmdTapeNext"), c.cmdTapeNext);
    add(QStringLiteral("cmdTapeStop"), c.cmdTapeStop);
    add(QStringLiteral("cmdTapeSet"), c.cmdTapeSet);
    add(QStringLiteral("Frame2"), c.Frame2);
    for (size_t i = 0; i < c.Option4.size(); ++i)
        add(indexed("Option4", i), c.Option4[i]);
    add(QStringLiteral("Frame6"), c.Frame6);
    for (size_t i = 0; i < c.HScroll1.size(); ++i)
        add(indexed("HScroll1", i), c.HScroll1[i]);
    add(QStringLiteral("Check2"), c.Check2);
    add(QStringLiteral("Command4"), c.Command4);
    add(QStringLiteral("Command8"), c.Command8);
    add(QStringLiteral("Check4"), c.Check4);
    add(QStringLiteral("stopButton"), c.stopButton());
    return places;
}

QByteArray ConsoleGeometryJson(const frmCtl &c)
{
    QJsonObject controls;
    // The object holds one value per key, so two controls under the same name would leave only the
    // later one.
    for (const ConsoleControlPlace &p : ConsoleGeometry(c))
        controls.insert(p.name,
                        QJsonArray{p.rect.x(), p.rect.y(), p.rect.width(), p.rect.height()});
    QJsonObject all;
    all.insert(QStringLiteral("console"), QJsonArray{c.width(), c.height()});
    all.insert(QStringLiteral("controls"), controls);
    return QJsonDocument(all).toJson(QJsonDocument::Indented);
}
