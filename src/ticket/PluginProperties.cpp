/*
 * Turns a plug-in's self-description into the property lines shown to the user. The list has six
 * lines, or ten when the plug-in prints bar codes, so the line on company switching has no fixed
 * index and is found as the last one.
 */
#include "PluginProperties.h"

namespace ticket {

namespace {

QString Ability(qint32 value)
{
    // Exactly 1 counts as able; other values, 2 or -1 for instance, read as not possible.
    return value == 1 ? QStringLiteral("---> 可能") : QStringLiteral("---> 不可");
}

} // namespace

QStringList PluginPropertyLines(const ticket::PluginInfo &info)
{
    QStringList lines{
        QStringLiteral("日付の印字 ") + Ability(info.CanPrintDate),
        QStringLiteral("時刻の印字 ") + Ability(info.CanPrintTime),
        QStringLiteral("系統番号の印字 ") + Ability(info.CanPrintRoute),
        QStringLiteral("停名の印字 ") + Ability(info.CanPrintStopName),
        QStringLiteral("バーコード印字 ") + Ability(info.CanPrintBarcode),
    };
    // Without bar codes the route and stop ranges are left out, even if info holds values for
    // them.
    if (info.CanPrintBarcode == 1) {
        lines << QStringLiteral("バーコード本数 ---> ") + QString::number(info.BarcodeCount)
              << QStringLiteral("バーコード系統方式 ") +
                     (info.BarcodeRouteMethod == 1 ? QStringLiteral("---> 連番式")
                                                   : QStringLiteral("---> 系統番号＋往復フラグ"))
              << QStringLiteral("設定可能な系統範囲 ") + QStringLiteral("---> 1 ～ ") +
                     QString::number(info.MaxRouteNumber)
              << QStringLiteral("停留所認識範囲 ---> ") + QString::number(info.StopRangeFirst) +
                     QStringLiteral(" ～ ") + QString::number(info.StopRangeLast);
    }
    // Company switching is any count from one up, not only 1.
    lines << QStringLiteral("社名切り替え:") + (info.CompanyCount >= 1
                                                    ? QStringLiteral("---> 可能")
                                                    : QStringLiteral("---> 不可"));
    return lines;
}

} // namespace ticket
