/*
 * Drives sqlitewriter only through its pipes. Its output says when it has committed and, at its
 * end, how many transactions it committed; closing its input tells it to stop.
 */
#include "secondwriter.h"

namespace
{
constexpr int StartMs = 30000;
constexpr int StopMs = 30000;
} // namespace

SecondWriter::~SecondWriter()
{
    Stop();
}

bool SecondWriter::Start(const QString &File, QString &ErrString)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(QM_TEST_SQLITE_WRITER), {File});
    QByteArray said;
    while (!said.contains("ready\n") && m_process.waitForReadyRead(StartMs)) {
        said += m_process.readAllStandardOutput();
    }
    if (!said.contains("ready\n")) {
        ErrString = QStringLiteral("the second writer did not start: ") + QString::fromLocal8Bit(said)
                    + QString::fromLocal8Bit(m_process.readAllStandardError()) + m_process.errorString();
        return false;
    }
    return true;
}

qint64 SecondWriter::Stop()
{
    if (m_process.state() == QProcess::NotRunning) {
        return -1;
    }
    // Closing input is the stop request. The count is the last output line, as "ready\n57\n" gives
    // 57; a kill after StopMs or a nonzero exit gives -1.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(StopMs)) {
        m_process.kill();
        m_process.waitForFinished(StopMs);
        return -1;
    }
    const QList<QByteArray> lines = m_process.readAllStandardOutput().trimmed().split('\n');
    return m_process.exitCode() == 0 ? lines.last().toLongLong() : -1;
}
