#pragma once
// What a ticket plug-in says about itself, in the record the options dialog reads.

#include <QtGlobal>

namespace ticket {

// A plug-in's self-description: fourteen 32-bit values, zeroed by the caller.
struct PluginInfo
{
    qint32 Reserved = 0;
    qint32 PreviewWidth = 0;
    qint32 PreviewHeight = 0;
    qint32 CanPrintDate = 0;
    qint32 CanPrintTime = 0;
    qint32 CanPrintRoute = 0;
    qint32 CanPrintStopName = 0;
    qint32 CanPrintBarcode = 0;
    qint32 BarcodeCount = 0;
    qint32 MaxRouteNumber = 0;
    qint32 BarcodeRouteMethod = 0;
    qint32 StopRangeFirst = 0;
    qint32 StopRangeLast = 0;
    qint32 CompanyCount = 0;
};
static_assert(sizeof(PluginInfo) == 56);

} // namespace ticket
