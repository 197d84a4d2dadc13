// A file replaced through a full disk: the store fails with the system's reason and the old file
// stays whole, on a small tmpfs filled up (when the test may mount one) and under a file size limit.
#include "clockreadings.h"
#include "filesizelimit.h"
#include "smalltmpfs.h"
#include "wholefile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>

class TestWholeFile : public QObject
{
    Q_OBJECT

private slots:

    void fullDiskLeavesTheOldFile_data()
    {
        QTest::addColumn<bool>("tmpfs");
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<int>("error");
        QTest::newRow("readings, full tmpfs") << true << false << ENOSPC;
        QTest::newRow("readings, size limit") << false << false << EFBIG;
        QTest::newRow("stream, full tmpfs") << true << true << ENOSPC;
        QTest::newRow("stream, size limit") << false << true << EFBIG;
    }

    void fullDiskLeavesTheOldFile()
    {
        QFETCH(bool, tmpfs);
        QFETCH(bool, streamed);
        QFETCH(int, error);
        const ClockReadings kept{1765000000000, 1764996400000, 5000000, QStringLiteral("a")};
        QTemporaryDir folder;
        std::optional<SmallTmpfs> disk;
        if (tmpfs && !disk.emplace(folder.path(), "16k").Mounted()) {
            QSKIP("mounting a tmpfs needs root");
        }
        const QString path = folder.filePath(QStringLiteral("qmclock.dat"));
        QString err;
        QVERIFY2(StoreClockReadings(path, kept, err), qPrintable(err));
        const QByteArray old = kept.ToText().toLatin1() + '\n';
        // Room for the old readings, not for the new ones beside them.
        std::optional<FileSizeLimit> limit;
        if (tmpfs) {
            QVERIFY(disk->Fill());
        } else {
            limit.emplace(rlim_t(old.size() / 2));
        }
        const QString reason = qt_error_string(error);
        if (streamed) {
            WholeFile file;
            QVERIFY2(file.Open(path, err), qPrintable(err));
            // The bytes in pieces, as an export writes them; every piece is taken or the failure is told.
            int piece = 0;
            while (piece < 64 && file.write(old) == old.size()) {
                ++piece;
            }
            QVERIFY(piece < 64);
            QCOMPARE(file.errorString(), reason);
            QVERIFY(!file.Commit(err));
        } else {
            const ClockReadings later{1765000600000, 1764997000000, 5600000, QStringLiteral("a"), 7};
            QVERIFY(!StoreClockReadings(path, later, err));
        }
        QVERIFY2(err.endsWith(reason) && !err.contains(QStringLiteral("Unknown")), qPrintable(err));
        limit.reset();
        QCOMPARE(LoadClockReadings(path, err), std::optional<ClockReadings>(kept));
        if (disk) {
            disk->Free();
        }
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList({QStringLiteral("qmclock.dat")}));
    }
};

QTEST_MAIN(TestWholeFile)
#include "tst_wholefile.moc"
