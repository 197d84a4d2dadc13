/*
 * Refused tries are counted; the first says a begin line, and the next served try says an end line
 * with the count.
 */
#include "faultreporter.h"

#include <utility>

FaultReporter::FaultReporter(Sayer Say)
    : m_say(std::move(Say))
{
}

void FaultReporter::Refused(const std::function<QString()> &BeganLine)
{
    if (m_refused++ == 0) {
        m_say(BeganLine(), true);
    }
}

void FaultReporter::Served(const std::function<QString(qint64 Refused)> &EndedLine)
{
    if (m_refused > 0) {
        // The count goes to EndedLine and is reset to 0 in one step.
        m_say(EndedLine(std::exchange(m_refused, 0)), false);
    }
}

bool FaultReporter::IsFaulty() const
{
    return m_refused > 0;
}

qint64 FaultReporter::RefusedTries() const
{
    return m_refused;
}
