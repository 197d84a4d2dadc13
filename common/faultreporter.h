#pragma once

#include "quillmarsh_common_export.h"

#include <QString>

#include <functional>

// A fault that every try meets (a database away, a file that takes nothing, a port that will not
// open) said twice instead of once a try: a line when it begins, one when it ends with how many tries
// it refused meanwhile. The owner says the lines where its own lines go.
class QUILLMARSH_COMMON_EXPORT FaultReporter final
{
public:
    // Says one line; Began tells the fault's first line from its last.
    using Sayer = std::function<void(const QString &Line, bool Began)>;

    explicit FaultReporter(Sayer Say);

    // A try the fault refused: the first of a fault says BeganLine, the rest are only counted.
    void Refused(const std::function<QString()> &BeganLine);
    // A try that went through: the end of a fault says EndedLine of the tries it refused.
    void Served(const std::function<QString(qint64 Refused)> &EndedLine);

    bool IsFaulty() const;
    // Tries refused since the fault began; 0 without one.
    qint64 RefusedTries() const;

private:
    Sayer m_say;
    qint64 m_refused = 0;
};
