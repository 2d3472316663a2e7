#pragma once
// Ticket preview: what a ticket plug-in says about itself, as the options dialog lists it.
// The plug-in is read and drawn by this folder, behind the resource library's KZ4_
// functions; the console keeps the preview picture and the company list, the options
// dialog the plug-in's choice.

#include <QStringList>

#include "PluginInfo.h"

namespace ticket {

// The property list of page 6, in its order: the five printing abilities, the four bar-code
// lines when bar codes are printed, and company switching.
QStringList PluginPropertyLines(const ticket::PluginInfo &info);

} // namespace ticket
