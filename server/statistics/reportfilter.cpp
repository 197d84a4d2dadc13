/*
 * Checks the report filter's period and builds the text that names a filter. GetFilterCaption
 * starts with the period and adds the computer, payment and desktop parts in that fixed order.
 * Each part brings its own leading space or comma, so the parts are simply joined.
 */
#include "statistics/reportfilter.h"

#include "core/rates.h"
#include "datevalue.h"
#include "generalhelpers.h"
#include "textdates.h"

namespace
{
const QString DateSeparator = QStringLiteral("/");

// A null date and DateValue's zero date both count as no date, so a filter cleared to the zero
// date reads as unset, like one never loaded.
bool IsEmptyDate(const QDateTime &Value)
{
    return !Value.isValid() || DateValue::IsZero(Value);
}
} // namespace

bool ReportFilter::IsSet() const
{
    return !IsEmptyDate(DateFrom) || !IsEmptyDate(DateTo);
}

bool ReportFilter::IsOneDay() const
{
    // Both ends go through the same GetDayBound call, so two times on one day compare equal
    // whatever their hours.
    return GetDayBound(DateFrom, false) == GetDayBound(DateTo, false);
}

QDateTime ReportFilter::Until() const
{
    // With DateTo 05/12/2026 23:59:59, the result is 06/12/2026 00:00:00, an end left out, so
    // 23:59:59.5 still falls inside.
    return DateTo.addSecs(1);
}

QString PeriodCaption(const ReportFilter &Filter)
{
    if (Filter.IsOneDay()) {
        return DateToString(Filter.DateFrom, false, DateSeparator);
    }
    return QStringLiteral("за период с ") + DateToString(Filter.DateFrom, false, DateSeparator) + QStringLiteral(" по ")
           + DateToString(Filter.DateTo, false, DateSeparator);
}

QString ComputerCaption(const ReportFilter &Filter)
{
    return Filter.Computer == 0 ? QStringLiteral(" по всем компьютерам")
                                : QStringLiteral(" по компьютеру №") + QString::number(Filter.Computer);
}

QString PayTypeCaption(const ReportFilter &Filter)
{
    switch (Filter.PayType) {
    case ReportFilter::AllPays:
        return QStringLiteral(", по всем видам оплат");
    case ReportFilter::CardPays:
        return QStringLiteral(", оплаченные по карточкам");
    // Any value other than AllPays and CardPays gives the cash text, CashPays and unknown values
    // alike.
    default:
        return QStringLiteral(", оплаченные наличными");
    }
}

QString DesktopCaption(const ReportFilter &Filter)
{
    return Filter.Desktop == 0
               ? QStringLiteral(", по всем рабочим столам")
               : QStringLiteral(", по рабочему столу '") + GetDesktopName(Filter.Desktop) + QLatin1Char('\'');
}

QString GetFilterCaption(const ReportFilter &Filter, bool WithComputer, bool WithPayType, bool WithDesktop)
{
    QString caption = PeriodCaption(Filter);
    if (WithComputer) {
        caption += ComputerCaption(Filter);
    }
    if (WithPayType) {
        caption += PayTypeCaption(Filter);
    }
    if (WithDesktop) {
        caption += DesktopCaption(Filter);
    }
    return caption;
}
