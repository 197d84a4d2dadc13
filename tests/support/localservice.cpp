/*
 * Starts the helper processes behind LocalService and stops them with the object. The test origin
 * reports the port it took on its first line of output. tinyproxy is given a port picked here and
 * a configuration written into the object's temporary folder. Each factory returns the object only
 * once its process can be reached. On failure the half-built object is dropped, and its destructor
 * stops whatever process it started.
 */
#include "localservice.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace
{
constexpr int ProbeWaitMs = 100;
constexpr int StopWaitMs = 3000;
constexpr int ConnectionTimeoutSeconds = 60;
constexpr int PortAttempts = 100;
constexpr int StartAttempts = 5;
constexpr quint16 FirstPort = 20000;
constexpr quint16 LastPort = 32000;
} // namespace

LocalService::~LocalService()
{
    // The process is asked to end, then killed if it has not ended within StopWaitMs, and waited
    // for once more.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(StopWaitMs)) {
            m_process.kill();
            m_process.waitForFinished(StopWaitMs);
        }
    }
}

quint16 LocalService::FreePort()
{
    // Below the system's range of ephemeral ports, so that no client connection takes it between
    // the probe and its use; free on every address, as a relay listening on all of them needs.
    for (int attempt = 0; attempt < PortAttempts; ++attempt) {
        // bounded excludes its upper end, so ports run from 20000 to 31999. The probe closes as it
        // leaves scope, which frees the port again before it is returned; 0 after PortAttempts
        // failures.
        const auto port = static_cast<quint16>(QRandomGenerator::global()->bounded(FirstPort, LastPort));
        QTcpServer probe;
        if (probe.listen(QHostAddress(QHostAddress::AnyIPv4), port)) {
            return port;
        }
    }
    return 0;
}

quint16 LocalService::Port() const
{
    return m_port;
}

qint64 LocalService::ProcessId() const
{
    return m_process.processId();
}

bool LocalService::WaitForPort(QString &ErrString) const
{
    // Each round is a connect attempt of up to ProbeWaitMs and a pause of as long, until
    // StartTimeoutMs passes; a process that has ended stops the wait at once.
    QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning) {
            ErrString = m_process.program() + QStringLiteral(" ended: ") + m_process.errorString();
            return false;
        }
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
        if (socket.waitForConnected(ProbeWaitMs)) {
            return true;
        }
        QThread::msleep(ProbeWaitMs);
    }
    ErrString = m_process.program() + QStringLiteral(" does not listen on port ") + QString::number(m_port);
    return false;
}

std::unique_ptr<LocalService> LocalService::StartOrigin(QString &ErrString)
{
    std::unique_ptr<LocalService> service(new LocalService);
    service->m_process.start(QStringLiteral(QM_TEST_ORIGIN), {QStringLiteral("0")});
    if (!service->m_process.waitForReadyRead(StartTimeoutMs)) {
        ErrString = QStringLiteral("the test origin did not start: ") + service->m_process.errorString();
        return nullptr;
    }
    const QByteArray line = service->m_process.readLine().trimmed();
    // Without a space, indexOf gives -1 and mid(0) takes the whole line, so toUShort yields 0 and
    // the check below rejects it; "listening 41234" gives 41234.
    service->m_port = line.mid(line.indexOf(' ') + 1).toUShort();
    if (!line.startsWith("listening ") || service->m_port == 0) {
        ErrString = QStringLiteral("the test origin said: ") + QString::fromUtf8(line);
        return nullptr;
    }
    return service;
}

std::unique_ptr<LocalService> LocalService::StartTinyProxy(quint16 OriginPort, QString &ErrString)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
    if (program.isEmpty()) {
        ErrString = QStringLiteral("tinyproxy is not installed (scripts/install-deps installs tinyproxy-bin)");
        return nullptr;
    }
    // A port found free can be taken before tinyproxy binds it: then it starts on one picked anew.
    for (int attempt = 0; attempt < StartAttempts; ++attempt) {
        // A failed attempt's object is destroyed, which stops its process; ErrString keeps the
        // last attempt's reason.
        if (auto service = TryTinyProxy(program, FreePort(), OriginPort, ErrString)) {
            return service;
        }
    }
    return nullptr;
}

std::unique_ptr<LocalService>
LocalService::TryTinyProxy(const QString &Program, quint16 Port, quint16 OriginPort, QString &ErrString)
{
    std::unique_ptr<LocalService> service(new LocalService);
    service->m_port = Port;
    const QString config = service->m_folder.filePath(QStringLiteral("tinyproxy.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        ErrString = file.errorString();
        return nullptr;
    }
    file.write(QStringLiteral("Port %1\nListen 127.0.0.1\nAllow 127.0.0.0/8\nTimeout %2\nMaxClients 2000\n"
                              "ConnectPort %3\nLogLevel Critical\n")
                   .arg(service->m_port)
                   .arg(ConnectionTimeoutSeconds)
                   .arg(OriginPort)
                   .toUtf8());
    file.close();
    service->m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service->m_process.setStandardOutputFile(QProcess::nullDevice());
    service->m_process.start(Program, {QStringLiteral("-d"), QStringLiteral("-c"), config});
    // This fails if tinyproxy exits or does not accept within StartTimeoutMs, which lets
    // StartTinyProxy try another port.
    if (!service->WaitForPort(ErrString)) {
        return nullptr;
    }
    return service;
}
