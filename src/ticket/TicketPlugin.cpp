/*
 * Counts a plug-in's elements by kind and fills the self-description record from them. The
 * printing abilities are not stored in the plug-in: each is 1 when at least one element of its
 * kind was read.
 */
#include "TicketPlugin.h"

#include <algorithm>

namespace ticket {

bool TicketPlugin::has(TicketElementKind kind) const
{
    return count(kind) > 0;
}

int TicketPlugin::count(TicketElementKind kind) const
{
    return int(std::count_if(elements.begin(), elements.end(),
                             [kind](const TicketElement &e) { return e.kind == kind; }));
}

PluginInfo describeTicketPlugin(const TicketPlugin &p)
{
    PluginInfo info;
    info.PreviewWidth = p.size.width();
    info.PreviewHeight = p.size.height();
    info.CanPrintDate = p.has(TicketElementKind::Date) ? 1 : 0;
    info.CanPrintTime = p.has(TicketElementKind::Time) ? 1 : 0;
    info.CanPrintRoute = p.has(TicketElementKind::Route) ? 1 : 0;
    info.CanPrintStopName = p.has(TicketElementKind::StopName) ? 1 : 0;
    info.CanPrintBarcode = p.has(TicketElementKind::Barcode) ? 1 : 0;
    info.BarcodeCount = p.count(TicketElementKind::Barcode);
    info.MaxRouteNumber = p.maxRoute;
    // The enum's numbers go out unchanged and PluginPropertyLines() tests for 1, so they must keep
    // their values.
    info.BarcodeRouteMethod = int(p.routeMethod);
    info.StopRangeFirst = p.stopFirst;
    info.StopRangeLast = p.stopLast;
    info.CompanyCount = int(p.companies.size());
    return info;
}

} // namespace ticket
