#pragma once
// Reading a ".4SP" file: the text is checked line by line against the format and its
// limits, and the first fault is reported with its line.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include "TicketPlugin.h"

namespace ticket {

TicketPluginResult parseTicketPlugin(QByteArrayView bytes);
// Reads a plug-in file, refusing anything but a regular file of at most MaxFileBytes.
TicketPluginResult loadTicketPlugin(const QString &path);

// The reason for a refusal as an author reads it, "line 3: unknown keyword ..."; empty when
// the plug-in was accepted.
QString refusalReason(const TicketPluginResult &result);
// Every fault found, the first first, each as refusalReason() gives it.
QStringList refusalReasons(const TicketPluginResult &result);

} // namespace ticket
