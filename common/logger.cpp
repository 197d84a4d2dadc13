/*
 * Each Log call writes its line with one AppendWhole, stamped by Clock::Now. A failed write is
 * recorded in m_loss and calls LineLost; the next write that succeeds puts a line about the losses
 * before its own, then calls Told and clears m_loss. Nothing is written until Init binds a file,
 * and the destructor writes its exit line only when a file is bound.
 */
#include "logger.h"

#include "clock.h"
#include "textdates.h"
#include "textfiles.h"

#include <QFileInfo>

Logger::~Logger()
{
    if (!m_fileName.isEmpty()) {
        // The text's own CR LF plus the one Line adds leave an empty line after it.
        Log(QStringLiteral("Выход\r\n"), KindInformation);
    }
}

bool Logger::Init(const QString &FileName)
{
    // Created without a line end, so that the start line is the file's first.
    QString error;
    if (!QFileInfo::exists(FileName) && !CreateEmptyFile(FileName, error)) {
        m_fileName.clear();
        m_lastError = QStringLiteral("Ошибка создания файла лога '") + FileName + QStringLiteral("': ") + error;
        return false;
    }
    m_fileName = FileName;
    Log(QStringLiteral("Запуск"), KindInformation);
    return true;
}

namespace
{
QString Line(const QDateTime &Moment, qint32 Kind, const QString &Text)
{
    return DateToString(Moment, true, QStringLiteral("/")) + QLatin1Char(' ')
           + QLatin1Char(Kind == Logger::KindError ? '!' : 'i') + QLatin1Char(' ') + Text + QStringLiteral("\r\n");
}
} // namespace

void Logger::Log(const QString &Text, qint32 Kind)
{
    if (m_fileName.isEmpty()) {
        return;
    }
    // One try and no pause: a log line is not worth a wait.
    const QDateTime now = Clock::Now();
    QString lines;
    // Both lines go in one append with the same stamp, so the loss line never lands without the
    // line after it.
    if (m_loss.Lines > 0) {
        lines = Line(now, KindError, LossText());
    }
    lines += Line(now, Kind, Text);
    QString error;
    if (AppendWhole(m_fileName, lines.toUtf8(), error)) {
        if (m_loss.Lines > 0 && m_lossNote.Told) {
            m_lossNote.Told();
        }
        m_loss = Loss();
        m_lastError.clear();
        return;
    }
    m_lastError = error;
    if (m_loss.Lines == 0) {
        m_loss.First = now;
        m_loss.Reason = error;
    }
    ++m_loss.Lines;
    m_loss.Last = now;
    if (m_lossNote.LineLost) {
        m_lossNote.LineLost();
    }
}

QString Logger::LossText() const
{
    QString text = QStringLiteral("Строки лога с ") + DateToString(m_loss.First, true, QStringLiteral("/"))
                   + QStringLiteral(" по ") + DateToString(m_loss.Last, true, QStringLiteral("/"))
                   + QStringLiteral(" не записаны (") + QString::number(m_loss.Lines) + QStringLiteral("): ")
                   + m_loss.Reason;
    const QString note = m_lossNote.Text ? m_lossNote.Text() : QString();
    return note.isEmpty() ? text : text + QStringLiteral(". ") + note;
}

void Logger::SetLossNote(LossNote Note)
{
    m_lossNote = std::move(Note);
}

QString Logger::FileName() const
{
    return m_fileName;
}

void Logger::SetFileName(const QString &FileName)
{
    m_fileName = FileName;
}

const QString &Logger::LastError() const
{
    return m_lastError;
}
