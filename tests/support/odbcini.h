#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>

// The run's ODBC configuration (ODBCINI) as the fixtures read and extend it.

// The file ODBCINI names; empty when there is none.
inline QString RunOdbcIni()
{
    QFile file(qEnvironmentVariable("ODBCINI"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The value of Key in the data source Name's section of an ODBC configuration; empty when missing.
inline QString OdbcIniValue(const QString &Ini, const QString &Name, const QString &Key)
{
    const qsizetype start = Ini.indexOf(u'[' + Name + u']');
    if (start < 0) {
        return {};
    }
    const qsizetype end = Ini.indexOf(u'[', start + 1);
    const QString section = Ini.mid(start, end < 0 ? -1 : end - start);
    const QRegularExpression line(QStringLiteral("^\\s*%1\\s*=\\s*(.*\\S)\\s*$").arg(Key),
                                  QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    return line.match(section).captured(1);
}

// Writes to Path the run's configuration with one data source more, Name: the driver of the run's
// data source (QM_TEST_ODBC_DSN), on 127.0.0.1:Port, in Database; this process and the programs it
// starts use it from then on. A data source is named anew for each change: the driver keeps what it
// read of one. False with the reason.
inline bool
UseOdbcIniWith(const QString &Path, const QString &Name, quint16 Port, const QString &Database, QString &ErrString)
{
    const QString ini = RunOdbcIni();
    QFile file(Path);
    if (ini.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ErrString = QStringLiteral("cannot write ") + Path;
        return false;
    }
    const QString driver = OdbcIniValue(ini, qEnvironmentVariable("QM_TEST_ODBC_DSN"), QStringLiteral("Driver"));
    file.write(ini.toUtf8());
    file.write(QStringLiteral("\n[%1]\nDriver=%2\nServername=127.0.0.1\nPort=%3\nDatabase=%4\n")
                   .arg(Name, driver)
                   .arg(Port)
                   .arg(Database)
                   .toUtf8());
    if (!file.flush()) {
        ErrString = file.errorString();
        return false;
    }
    file.close();
    qputenv("ODBCINI", Path.toUtf8());
    return true;
}
