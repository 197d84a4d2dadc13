#pragma once

#include "quillmarsh_common_export.h"

#include <QDateTime>
#include <QString>

#include <functional>

// A text log: one object per file, one line per event. The file is opened and closed for every line
// so that it can be read, copied or deleted while the program runs. A log never reports a failure to
// write: a line that cannot be written is dropped, and LastError tells why.
//
// Line: "dd/MM/yyyy hh:mm:ss", a blank, "!" for kind 0 (error) or "i" for any other kind, a blank,
// the text unchanged, CR LF. The first line of a run is "Запуск"; destroying a bound logger writes
// "Выход" followed by an empty line.
//
// A line goes into the file whole or not at all, and always on a line of its own. Once lines could
// not be written, the next line that can be is preceded by one that tells from when to when lines
// were lost, how many and why.
class QUILLMARSH_COMMON_EXPORT Logger final
{
public:
    // Kinds of line: an error, or anything else (information).
    static constexpr qint32 KindError = 0;
    static constexpr qint32 KindInformation = 1;

    Logger() = default;
    ~Logger();
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    // Binds the log to a file (created empty when missing) and writes the start line. False, and the
    // log stays unbound, when a missing file cannot be created; LastError then says why.
    bool Init(const QString &FileName);

    // Appends one line; nothing when the log is unbound.
    void Log(const QString &Text, qint32 Kind);

    // The bound file's full path; empty until Init.
    QString FileName() const;
    void SetFileName(const QString &FileName);

    // Why the last Init failed or the last line was dropped, in Russian; empty once a line is
    // written.
    const QString &LastError() const;

    // What the line about lost lines adds of the owner's: LineLost runs for every line dropped (it
    // must not write to this log), Text gives the words added to that line, Told follows once the
    // line is written.
    struct LossNote
    {
        std::function<void()> LineLost;
        std::function<QString()> Text;
        std::function<void()> Told;
    };

    void SetLossNote(LossNote Note);

private:
    // Lines dropped since the last line written: when the first and the last were, and why.
    struct Loss
    {
        qint64 Lines = 0;
        QDateTime First;
        QDateTime Last;
        QString Reason;
    };

    QString LossText() const;

    QString m_fileName;
    QString m_lastError;
    Loss m_loss;
    LossNote m_lossNote;
};
