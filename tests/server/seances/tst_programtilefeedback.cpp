/*
 * Checks the feedback object used by program tiles. Errors go to the main log, error boxes appear
 * only on a later event-loop turn, background boxes raised while one is open queue behind it, and
 * a minimised main window is brought back. initTestCase must run first: it points the data folder
 * at a temporary directory so the main log can be opened.
 */
#include "core/backgrounderror.h"
#include "core/mainlog.h"
#include "core/widgets/messagebox.h"
#include "datafolder.h"
#include "mainlogtext.h"
#include "seances/programtilefeedback.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestProgramTileFeedback : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;

private slots:

    void initTestCase()
    {
        QVERIFY(folder.isValid());
        DataFolder::SetDataFolder(folder.path());
        QVERIFY(InitMainLog());
    }

    void errorsGoToTheMainLog()
    {
        ProgramTileFeedback feedback;
        feedback.LogError(QStringLiteral("сеанс не найден"));
        // The logged text follows a " ! " marker.
        QVERIFY(MainLogText().contains(QStringLiteral(" ! сеанс не найден")));
    }

    void boxIsShownOnALaterTurn()
    {
        ProgramTileFeedback feedback;
        MessageBox::TakeRecords();
        feedback.ShowError(QStringLiteral("ошибка"));
        // Nothing is recorded right after ShowError, because the box waits for the event loop.
        QVERIFY(MessageBox::TakeRecords().isEmpty());
        MessageBox::PrepareAnswer(QMessageBox::Ok);
        // Waiting until no background error is shown lets the box open and be answered Ok.
        QTRY_VERIFY(!BackgroundErrorShown());
        QCOMPARE(MessageBox::TakeRecords().size(), 1);
    }

    void boxesRaisedWhileOneStandsComeInTurn_data()
    {
        QTest::addColumn<bool>("windowGoing");
        QTest::newRow("the window runs on") << false;
        QTest::newRow("the window unloads meanwhile") << true;
    }

    // Boxes raised while one stands are shown after it in turn; one already waiting is not shown
    // twice; once the window unloads, those waiting are not shown.
    void boxesRaisedWhileOneStandsComeInTurn()
    {
        QFETCH(bool, windowGoing);
        const QString relay = QStringLiteral("Ошибка инициализации прокси: порт занят");
        const QString database = QStringLiteral("База данных: SQLite");
        MessageBox::TakeRecords();
        // NoButton leaves the first box open for the timer below to accept.
        MessageBox::PrepareAnswer(QMessageBox::NoButton);
        ShowBackgroundBox(relay);
        QTimer operatorComes;
        connect(&operatorComes, &QTimer::timeout, this, [&] {
            // Acts only once a message box is the active modal widget, which is when the first box
            // stands.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                ShowBackgroundBox(database, QStringLiteral("Ошибка!"));
                ShowBackgroundBox(relay);
                if (windowGoing) {
                    // Forgetting before the first box closes drops the database box that was
                    // waiting.
                    ForgetBackgroundBoxes();
                } else {
                    MessageBox::PrepareAnswer(QMessageBox::Ok);
                }
                box->accept();
            }
        });
        operatorComes.start(10);
        QTRY_VERIFY(!BackgroundErrorShown());
        QStringList shown;
        for (const MessageBox::Record &box : MessageBox::TakeRecords()) {
            shown.append(box.Title + QLatin1Char('/') + box.Text);
        }
        const QStringList expected{QStringLiteral("Внимание!/") + relay, QStringLiteral("Ошибка!/") + database};
        // The repeated relay box is not shown again, and the database box follows only while the
        // window runs on.
        QCOMPARE(shown, expected.mid(0, windowGoing ? 1 : 2));
    }

    void minimisedMainWindowIsRestored()
    {
        QMainWindow window;
        window.showMinimized();
        QVERIFY(window.isMinimized());
        ProgramTileFeedback().BringMainWindowForward();
        QVERIFY(!window.isMinimized());
    }
};

QTEST_MAIN(TestProgramTileFeedback)
#include "tst_programtilefeedback.moc"
