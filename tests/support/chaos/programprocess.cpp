/*
 * Runs the program under test as a child process whose environment is built at Start from the
 * driver's own, the variables given through SetEnvironment, fixed address, port and data folder
 * values, and a temporary home folder. SetEnvironment, SetOdbc and the descriptor limit take
 * effect only at the next Start. Once it runs, Terminate, Kill and EndedCleanly drive and judge
 * its end. Descriptors, ResidentBytes and CpuMs sample it through /proc by process id. The
 * destructor kills it if it still runs.
 */
#include "programprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <array>
#include <climits>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

ProgramProcess::ProgramProcess(const QString &Executable)
    : m_executable(Executable)
{
}

ProgramProcess::ProgramProcess(const QString &Executable, quint64 DescriptorLimit)
    : m_executable(Executable)
    , m_descriptorLimit(DescriptorLimit)
{
}

ProgramProcess::~ProgramProcess()
{
    // Only a child that still runs is killed; waiting up to KillWaitMs lets QProcess reap it
    // before the member goes.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(KillWaitMs);
    }
}

void ProgramProcess::SetEnvironment(const QString &Name, const QString &Value)
{
    m_extra.insert(Name, Value);
}

void ProgramProcess::SetOdbc(const QString &SystemFolder, const QString &DataSources)
{
    m_odbcSystemFolder = SystemFolder;
    m_odbcDataSources = DataSources;
}

bool ProgramProcess::Start(const QString &DataFolder, quint16 Port, QString &ErrString)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The extra variables go in first, so any of them sharing a name with the fixed ones below is
    // overridden.
    environment.insert(m_extra);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUILLMARSH_DATA_FOLDER"), DataFolder);
    environment.insert(QStringLiteral("QUILLMARSH_BIND_ADDRESS"), QStringLiteral("127.0.0.1"));
    environment.insert(QStringLiteral("QUILLMARSH_PORT"), QString::number(Port));
    // The key carries the driver's process id, so instances started by different driver processes
    // get different keys.
    environment.insert(QStringLiteral("QUILLMARSH_INSTANCE_KEY"),
                       QStringLiteral("quillmarsh-chaos-") + QString::number(QCoreApplication::applicationPid()));
    // Settings of its own, and no ODBC data source that could take the place of the embedded file
    // unless one is given.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
    environment.insert(QStringLiteral("HOME"), m_home.path());
    // With nothing given, both point into the temporary home, which holds no odbc.ini unless
    // something writes one there.
    environment.insert(QStringLiteral("ODBCSYSINI"), m_odbcSystemFolder.isEmpty() ? m_home.path() : m_odbcSystemFolder);
    environment.insert(QStringLiteral("ODBCINI"),
                       m_odbcDataSources.isEmpty() ? m_home.filePath(QStringLiteral("odbc.ini")) : m_odbcDataSources);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (m_descriptorLimit > 0) {
        // Soft and hard limits are equal: with a limit of 64, the child can neither open a 65th
        // descriptor nor raise the limit.
        const rlimit limit{m_descriptorLimit, m_descriptorLimit};
        // Runs in the child between fork and exec: only async-signal-safe calls.
        m_process.setChildProcessModifier([limit] { ::setrlimit(RLIMIT_NOFILE, &limit); });
    }
    m_process.start(m_executable, {});
    // Also false when the executable is missing or not runnable; errorString gives the reason.
    if (!m_process.waitForStarted()) {
        ErrString = m_executable + QStringLiteral(": ") + m_process.errorString();
        return false;
    }
    return true;
}

bool ProgramProcess::IsRunning()
{
    // Processing events lets QProcess register a child that has already finished before its state
    // is read.
    QCoreApplication::processEvents();
    return m_process.state() != QProcess::NotRunning;
}

QString ProgramProcess::Ending() const
{
    if (m_process.state() != QProcess::NotRunning) {
        return QStringLiteral("still running");
    }
    // Death by a signal, such as Kill's SIGKILL, reports CrashExit, so its text differs from a
    // normal exit code.
    if (m_process.exitStatus() == QProcess::CrashExit) {
        return QStringLiteral("died (") + m_process.errorString() + QStringLiteral(")");
    }
    return QStringLiteral("exited with code ") + QString::number(m_process.exitCode());
}

void ProgramProcess::Terminate()
{
    ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
}

void ProgramProcess::Kill()
{
    ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
    // Waiting here means that, once Kill returns, the state is NotRunning and Ending can report
    // the exit.
    m_process.waitForFinished(KillWaitMs);
}

bool ProgramProcess::EndedCleanly(QString &ErrString)
{
    if (IsRunning()) {
        ErrString = QStringLiteral("the program did not end after SIGTERM");
        return false;
    }
    // Only a normal exit with code 0 counts; a crash or any other code is reported through Ending.
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0) {
        ErrString = QStringLiteral("after SIGTERM the program ") + Ending();
        return false;
    }
    return true;
}

QStringList ProgramProcess::Descriptors() const
{
    QStringList descriptors;
    // /proc/<pid>/fd holds one symbolic link per open descriptor, named by its number;
    // QDir::System keeps sockets and dangling links in the list.
    const QDir folder(QStringLiteral("/proc/%1/fd").arg(m_process.processId()));
    for (const QString &name : folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        std::array<char, PATH_MAX> target{};
        // readlink writes no terminating null, so its size bounds the text, and qMax turns a
        // failure (-1) into an empty target.
        const ssize_t size =
            ::readlink(QFile::encodeName(folder.filePath(name)).constData(), target.data(), target.size());
        descriptors.append(name + QStringLiteral(" ") + QString::fromLocal8Bit(target.data(), qMax<ssize_t>(0, size)));
    }
    return descriptors;
}

qint64 ProgramProcess::ResidentBytes() const
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(m_process.processId()));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // The second field of statm counts resident pages; for example 2500 pages at 4096 bytes each
    // give 10240000. An unreadable file gives 0.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

qint64 ProgramProcess::CpuMs() const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // The name in parentheses may hold blanks; the fields counted from after it start at the state.
    const QByteArray text = stat.readAll();
    // For "1234 (a b) S 1 …", text after the last ')' and its blank starts at the state, so utime
    // and stime land at indices 11 and 12.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    constexpr int UserTimeField = 11;
    constexpr int SystemTimeField = 12;
    if (fields.size() <= SystemTimeField) {
        return -1;
    }
    const qint64 ticks = fields.at(UserTimeField).toLongLong() + fields.at(SystemTimeField).toLongLong();
    // Ticks become milliseconds: 250 ticks at 100 ticks per second give 2500.
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

qint64 ProgramProcess::ProcessId() const
{
    return m_process.processId();
}

bool ProgramProcess::Listens(quint16 Port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), Port);
    return socket.waitForConnected(ListenProbeMs);
}
