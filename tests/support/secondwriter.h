#pragma once

#include <QProcess>
#include <QString>

// Another process writing the same SQLite file as the code under test (sqlitewriter: short write
// transactions one after another) for as long as the object lives.
class SecondWriter final
{
public:
    SecondWriter() = default;
    ~SecondWriter();
    SecondWriter(const SecondWriter &) = delete;
    SecondWriter &operator=(const SecondWriter &) = delete;

    // Starts it on File and returns once it has committed; false with the reason.
    bool Start(const QString &File, QString &ErrString);
    // Ends it: the transactions it committed, -1 when it failed.
    qint64 Stop();

private:
    QProcess m_process;
};
