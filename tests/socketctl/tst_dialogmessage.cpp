// The request/answer dialog against simulated client computers: every failure, connection reuse
// with its probe, nested dialogs, and long runs that must leave nothing behind.
#include "packetframing.h"
#include "peerlimits.h"
#include "socketfixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <sys/socket.h>

using namespace Pelloxan;

namespace
{
// Builds the framed bytes of an answer to Request with any code and text. Tests use it to send
// answers the server did not ask for: a wrong code, a duplicate, or a size to wait for.
QByteArray AnswerBytes(const MessagePack &Request, qint32 Code, const QString &Text)
{
    MessagePack answer = Request;
    answer.SetPacketDirection(pdAnswer);
    answer.SetCode(Code);
    answer.SetMessage(Text);
    return PacketFraming::ToPacketString(answer);
}

// Counts this process's open descriptors by listing /proc/self/fd, which works on Linux only; the
// long run compares the count before and after.
qsizetype OpenFileDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
        .size();
}

// Returns the headers the sim received, in arrival order. A 0 among them is the server's probe of
// a reused connection.
QList<int> Headers(const ClientSim &Sim)
{
    QList<int> headers;
    const QList<ClientSim::Received> received = Sim.ReceivedMessages();
    for (const ClientSim::Received &message : received) {
        headers.append(message.Header);
    }
    return headers;
}
} // namespace

class TestDialogMessage : public QObject
{
    Q_OBJECT

    SocketFixture f;

    MessagePackPtr Dialog(int Client, quint8 Header, QString &Error, const QString &Message = QString())
    {
        return f.Server->DialogMessage(SocketFixture::ClientIP(Client),
                                       f.Server->MakeMessagePacketFromParts(Header, Message),
                                       Error);
    }

private slots:

    void init()
    {
        QVERIFY(f.StartServer());
    }

    void cleanup()
    {
        f.Stop();
    }

    void answerComesBack_data()
    {
        QTest::addColumn<ClientSim::Mode>("mode");
        QTest::newRow("control") << ClientSim::Mode::Control;
        QTest::newRow("raw") << ClientSim::Mode::Raw;
    }

    void answerComesBack()
    {
        QFETCH(ClientSim::Mode, mode);
        ClientSim *sim = f.StartClient(2, mode);
        QVERIFY(sim);
        // Header 4 is answered with "17" for every request.
        sim->SetAnswer(4, ClientSim::Reply(QStringLiteral("17")));
        // Preset so the check below shows that a successful dialog leaves Error untouched.
        QString error = QStringLiteral("untouched");
        const MessagePackPtr request = f.Server->MakeMessagePacketFromParts(4, QStringLiteral("Привет"));
        const MessagePackPtr answer = f.Server->DialogMessage(QStringLiteral("127.0.0.2"), request, error);
        QVERIFY2(answer, qPrintable(error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QCOMPARE(answer->PacketDirection(), pdAnswer);
        // The answer carries the request's code, which is how it is matched to its dialog.
        QCOMPARE(answer->GetCode(), request->GetCode());
        QCOMPARE(answer->Header(), quint8(4));
        QCOMPARE(answer->Message(), QStringLiteral("17"));
        QCOMPARE(sim->ReceivedMessages().constLast().Message, QStringLiteral("Привет"));
        QCOMPARE(sim->ReceivedMessages().constLast().FromIP, QStringLiteral("127.0.0.1"));
        // The dump is rewritten when the slot table changes, last when the connection was made;
        // releasing the slot after the dialog is no such change.
        QCOMPARE(f.DumpLines(), QStringList({QStringLiteral("1\t0\tOUT\tBUSY\tNOT SENDING\t7\t127.0.0.2")}));
    }

    void secondDialogReusesTheConnectionAfterAProbe()
    {
        ClientSim *sim = f.StartClient(2, ClientSim::Mode::Raw);
        QVERIFY(sim);
        QString error;
        QVERIFY2(Dialog(2, 4, error), qPrintable(error));
        QVERIFY2(Dialog(2, 4, error), qPrintable(error));
        // Before reusing the connection the server sends a header 0 probe with empty text, then
        // the request. One raw connection and one slot are used throughout.
        QCOMPARE(Headers(*sim), QList<int>({4, 0, 4}));
        QCOMPARE(sim->ReceivedMessages().at(1).Message, QString());
        QCOMPARE(sim->OpenRawConnections(), 1);
        QCOMPARE(f.Server->SlotCount(), 1);
    }

    // A reused connection whose probe goes unanswered is given up for a new one, and why is kept.
    void unansweredProbeOpensANewConnection()
    {
        ClientSim *sim = f.StartClient(2, ClientSim::Mode::Raw);
        QVERIFY(sim);
        QString error;
        QSignalSpy reported(f.Server.get(), &Quorvhandler::Failure);
        QVERIFY2(Dialog(2, 4, error), qPrintable(error));
        QCOMPARE(reported.size(), 0);
        // Only the next probe goes unanswered; later requests still get the standing reply.
        sim->SetAnswerOnce(0, ClientSim::Silence());
        const MessagePackPtr answer = Dialog(2, 4, error);
        QVERIFY2(answer, qPrintable(error));
        // Failure fires once, naming the slot number, the address and the probe's error.
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.first().first().toString(),
                 QStringLiteral("Коннекция 1 с '127.0.0.2' не ответила на проверку: "
                                "Не получен ответ на запрос от удалённого компьютера!"));
        // The new connection carries the second request without a probe of its own.
        QCOMPARE(Headers(*sim), QList<int>({4, 0, 4}));
        QCOMPARE(f.Server->SlotCount(), 1);
    }

    // The host may stop the control when told of the failed probe: the dialog then opens nothing.
    void controlStoppedWhenTheProbeFails()
    {
        ClientSim *sim = f.StartClient(2, ClientSim::Mode::Raw);
        QVERIFY(sim);
        QString error;
        QVERIFY2(Dialog(2, 4, error), qPrintable(error));
        sim->SetAnswerOnce(0, ClientSim::Silence());
        // Stops the control from inside the Failure signal. On return the dialog must see the stop
        // and fail rather than open a new connection.
        connect(f.Server.get(), &Quorvhandler::Failure, this, [this] { f.Server->Stop_(); });
        QVERIFY(!Dialog(2, 4, error));
        QCOMPARE(error, QStringLiteral("Сетевая библиотека остановлена!"));
        QCOMPARE(f.Server->SlotCount(), 0);
        // The request is not sent again after the failed probe.
        QCOMPARE(Headers(*sim), QList<int>({4, 0}));
    }

    // A slot dump that cannot be written stops no dialog. Why is told once however often the table
    // changes meanwhile, and once more that it is written again; the next fault is told again.
    void unwritableDumpIsToldOncePerFault()
    {
        QTemporaryFile notAFolder;
        QVERIFY(notAFolder.open());
        QTemporaryDir writable;
        // A file's name is used as the data folder, so writing sckdump.txt under it fails.
        DataFolder::SetDataFolder(notAFolder.fileName());
        // Every computer asked takes a new slot: the table changes at each.
        for (int client = 2; client <= 6; ++client) {
            QVERIFY(f.StartClient(client, ClientSim::Mode::Raw));
        }
        QString error;
        QSignalSpy reported(f.Server.get(), &Quorvhandler::Failure);
        QStringList notices;
        connect(f.Server.get(), &Quorvhandler::Notice, this, [&notices](const QString &Text, bool IsError, bool &) {
            notices << (IsError ? QStringLiteral("! ") : QStringLiteral("i ")) + Text;
        });
        for (int client = 2; client <= 4; ++client) {
            // Three dialogs change the table three times, yet Failure is emitted only once.
            QVERIFY2(Dialog(client, 4, error), qPrintable(error));
        }
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported.last().first().toString(),
                 QStringLiteral("Ошибка записи файла '") + notAFolder.fileName()
                     + QStringLiteral("/sckdump.txt': Часть пути не является папкой"));
        // No notice is sent while the dump still cannot be written.
        QVERIFY(notices.isEmpty());

        DataFolder::SetDataFolder(writable.path());
        // Once the folder is writable, the next table change writes the dump and sends one notice
        // with IsError false, shown as "i ".
        QVERIFY2(Dialog(5, 4, error), qPrintable(error));
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first(),
                 QStringLiteral("i Файл '") + writable.filePath(QStringLiteral("sckdump.txt"))
                     + QStringLiteral("' снова записывается"));
        QVERIFY(QFile::exists(writable.filePath(QStringLiteral("sckdump.txt"))));

        DataFolder::SetDataFolder(notAFolder.fileName());
        // A new fault after the recovery is reported again, and no further notice is sent.
        QVERIFY2(Dialog(6, 4, error), qPrintable(error));
        QTRY_COMPARE(reported.size(), 2);
        QCOMPARE(notices.size(), 1);
    }

    void settingsFirstOnce()
    {
        ClientSim *sim = f.StartClient(2, ClientSim::Mode::Control);
        QVERIFY(sim);
        sim->SetAnswer(1, ClientSim::Reply(QStringLiteral("-2")));
        // The once-answer is used first and the standing one after it, so the replies are -1 and
        // then -2.
        sim->SetAnswerOnce(1, ClientSim::Reply(QStringLiteral("-1")));
        QString error;
        QCOMPARE(Dialog(2, 1, error)->Message(), QStringLiteral("-1"));
        QCOMPARE(Dialog(2, 1, error)->Message(), QStringLiteral("-2"));
    }

    void singleMessageIsAnsweredByTheControlItself()
    {
        ClientSim *sim = f.StartClient(2, ClientSim::Mode::Control);
        QVERIFY(sim);
        // The third argument makes a single message, which expects no reply from the peer.
        const MessagePackPtr single = f.Server->MakeMessagePacketFromParts(2, QStringLiteral("1"), true);
        QCOMPARE(single->PacketDirection(), pdSingle);
        QString error;
        // The control answers a single at once itself: an empty message with the same code and
        // header. The sim sees the single arrive later, hence the wait below.
        const MessagePackPtr answer = f.Server->DialogMessage(QStringLiteral("127.0.0.2"), single, error);
        QVERIFY2(answer, qPrintable(error));
        QCOMPARE(answer->PacketDirection(), pdAnswer);
        QCOMPARE(answer->GetCode(), single->GetCode());
        QCOMPARE(answer->Header(), quint8(2));
        QCOMPARE(answer->Message(), QString());
        QVERIFY(sim->WaitForReceived(1));
        QCOMPARE(sim->ReceivedMessages().constFirst().Direction, pdSingle);
    }

    void failures_data()
    {
        QTest::addColumn<ClientSim::Answer>("script");
        QTest::addColumn<QString>("error");

        const QString noAnswer = QStringLiteral("Не получен ответ на запрос от удалённого компьютера!");
        QTest::newRow("silence") << ClientSim::Silence() << noAnswer;
        // The answer sent after 1500 ms comes after the dialog has stopped waiting, so it counts
        // as none.
        QTest::newRow("late answer") << ClientSim::Late(QStringLiteral("-2"), 1500) << noAnswer;
        QTest::newRow("closed while waiting") << ClientSim::Close() << noAnswer;
        // Code 9999 matches no request, so the dialog ignores the answer and times out.
        QTest::newRow("answer with an unknown code") << ClientSim::Bytes([](const MessagePack &request) {
            return AnswerBytes(request, 9999, QStringLiteral("-2"));
        }) << noAnswer;
        QTest::newRow("malformed answer")
            << ClientSim::Bytes([](const MessagePack &) { return QByteArray(" 2| 1| 999| 0|"); }) << noAnswer;
        // Answers header 5 to a header 4 request; this is the only row with its own error text.
        QTest::newRow("wrong header") << ClientSim::WrongHeader(5, QStringLiteral("-2"))
                                      << QStringLiteral("От удалённого компьютера получен ответ неожиданного типа!");
    }

    void failures()
    {
        QFETCH(ClientSim::Answer, script);
        QFETCH(QString, error);
        ClientSim *sim = f.StartClient(2, ClientSim::Mode::Raw);
        QVERIFY(sim);
        sim->SetAnswer(4, script);
        QString actual;
        QVERIFY(!Dialog(2, 4, actual));
        QCOMPARE(actual, error);
        // Every failure closes the connection and forgets its slot.
        QCOMPARE(f.Server->SlotCount(), 0);
        QTRY_COMPARE(sim->OpenRawConnections(), 0);
        // The dump follows within one turn of the event loop.
        QTRY_COMPARE(f.DumpLines(), QStringList());

        // What arrives later finds no slot; the next dialog connects anew.
        sim->SetAnswer(4, ClientSim::Reply(QStringLiteral("ok")));
        QString next;
        const MessagePackPtr answer = Dialog(2, 4, next);
        QVERIFY2(answer, qPrintable(next));
        QCOMPARE(answer->Message(), QStringLiteral("ok"));
    }

    void closeWhileWaitingFailsAtOnce()
    {
        ClientSim *sim = f.StartClient(2, ClientSim::Mode::Raw);
        QVERIFY(sim);
        sim->SetAnswer(4, ClientSim::Close());
        // Longer than the suite may run: a dialog that waited for its time-out would fail the suite.
        f.Server->SetAnswerTimeout(3600);
        QString error;
        QVERIFY(!Dialog(2, 4, error));
        QCOMPARE(error, QStringLiteral("Не получен ответ на запрос от удалённого компьютера!"));
    }

    void duplicateAnswerKeepsTheFirst()
    {
        ClientSim *sim = f.StartClient(2, ClientSim::Mode::Raw);
        QVERIFY(sim);
        ClientSim::Answer script = ClientSim::Reply(QStringLiteral("second"));
        // The Prefix bytes are sent before the script's reply, so two answers with the request's
        // code arrive; the dialog keeps the first.
        script.Prefix = [](const MessagePack &request) {
            return AnswerBytes(request, request.GetCode(), QStringLiteral("first"));
        };
        sim->SetAnswer(4, script);
        QString error;
        const MessagePackPtr answer = Dialog(2, 4, error);
        QVERIFY2(answer, qPrintable(error));
        QCOMPARE(answer->Message(), QStringLiteral("first"));
    }

    void nobodyListens()
    {
        QString error;
        QVERIFY(!Dialog(9, 4, error));
        QCOMPARE(error, QStringLiteral("Ошибка соединения с удалённым компьютером '127.0.0.9:%1' !").arg(f.Port));
        QCOMPARE(f.Server->SlotCount(), 0);
        QTRY_COMPARE(f.DumpLines(), QStringList());
    }

    void connectionThatCannotStart()
    {
        QString error;
        // "::1" is the IPv6 loopback. The dialog refuses it with its own text and leaves no slot.
        QVERIFY(!f.Server->DialogMessage(QStringLiteral("::1"), f.Server->MakeMessagePacketFromParts(4), error));
        QCOMPARE(error, QStringLiteral("Ошибка открытия коннекции с '::1': соединение с этим адресом невозможно"));
        QCOMPARE(f.Server->SlotCount(), 0);
    }

    // A handler that turns the request into a single message sends no answer.
    void handlerCanWithholdTheAnswer()
    {
        ClientSim *sim = f.StartClient(2, ClientSim::Mode::Control);
        QVERIFY(sim);
        sim->SetAnswer(4, ClientSim::Silence());
        QString error;
        QVERIFY(!Dialog(2, 4, error));
        QCOMPARE(error, QStringLiteral("Не получен ответ на запрос от удалённого компьютера!"));
        // The control sends no answer, and there is no retry and no probe.
        QCOMPARE(Headers(*sim), QList<int>({4}));
    }

    void rawClientSendsItsOwnMessages()
    {
        QList<int> headers;
        connect(f.Server.get(),
                &Quorvhandler::IncomingRequest,
                this,
                [&](const QString &ip, const MessagePackPtr &mes) {
                    headers.append(mes->Header());
                    mes->SetMessage(ip == QStringLiteral("127.0.0.4") ? QStringLiteral("-2") : ip);
                });
        ClientSim *sim = f.StartClient(4, ClientSim::Mode::Raw);
        QVERIFY(sim);
        QString error;
        const MessagePackPtr answer = sim->SendRequest(QStringLiteral("127.0.0.1"), 32, QStringLiteral("abc"), error);
        QVERIFY2(answer, qPrintable(error));
        QCOMPARE(answer->Message(), QStringLiteral("-2"));
        // A single gets no answer, so its arrival is seen through the handler's headers, which are
        // polled with QTRY.
        QVERIFY2(sim->SendSingle(QStringLiteral("127.0.0.1"), 31, QStringLiteral("7"), error), qPrintable(error));
        QTRY_COMPARE(headers, QList<int>({32, 31}));
    }

    void closedIncomingSlotIsPurgedByTheNextDialog()
    {
        ClientSim *sim = f.StartClient(2, ClientSim::Mode::Raw);
        QVERIFY(sim);
        // The sim dials the server, so the slot made is an incoming one.
        std::unique_ptr<RawConnection> incoming = sim->OpenRaw(QStringLiteral("127.0.0.1"));
        QVERIFY(incoming);
        QTRY_COMPARE(f.Server->SlotCount(), 1);
        incoming->Close();
        // After the peer closes, the slot keeps number 1, marked IN and FREE.
        QTRY_COMPARE(f.DumpLines(), QStringList({QStringLiteral("1\t0\tIN\tFREE\tNOT SENDING\t0\t127.0.0.2")}));
        // The peer's close leaves the slot in the table, closed and idle, until a purge.
        QCOMPARE(f.Server->SlotCount(), 1);
        QString error;
        // The dialog purges the closed slot, and its own outgoing connection takes number 1.
        QVERIFY2(Dialog(2, 4, error), qPrintable(error));
        QCOMPARE(f.Server->SlotCount(), 1);
        QCOMPARE(f.DumpLines(), QStringList({QStringLiteral("1\t0\tOUT\tBUSY\tNOT SENDING\t7\t127.0.0.2")}));
    }

    void stoppedControlRefusesAtOnce()
    {
        f.Server->Stop_();
        QString error;
        QVERIFY(!Dialog(2, 4, error));
        QCOMPARE(error, QStringLiteral("Сетевая библиотека остановлена!"));
    }

    // A peer that never reads: the send cannot complete and fails after AnswerTimeout.
    void sendThatNeverCompletes()
    {
        QTcpServer deaf;
        // Listens on the address and port the dialog dials for client 2, but accepts nothing and
        // reads nothing.
        QVERIFY(deaf.listen(SocketFixture::ClientAddress(2), f.Port));
        // The connection waits in the backlog with a tiny receive buffer, so the kernel soon
        // takes no more.
        deaf.pauseAccepting();
        // Set on the listening socket so that connections waiting in its backlog get a small
        // buffer. setsockopt returns 0 on success.
        const int receiveBuffer = 4096;
        QCOMPARE(
            ::setsockopt(int(deaf.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer),
            0);
        QString error;
        // The largest message the framing allows, sent as a single so that only the send can fail,
        // not a wait for an answer.
        const QString big(PacketFraming::MaxMessageBytes, QLatin1Char('x'));
        QVERIFY(!f.Server->DialogMessage(QStringLiteral("127.0.0.2"),
                                         f.Server->MakeMessagePacketFromParts(9, big, true),
                                         error));
        QCOMPARE(error, QStringLiteral("Ошибка отправки сообщения на удалённый компьютер!"));
        QCOMPARE(f.Server->SlotCount(), 0);
    }

    // A dialog nested in another to the same computer opens its own connection; the next dialog's
    // purge frees the surplus idle one and reuses the first.
    void nestedDialogToTheSameComputer()
    {
        ClientSim *sim = f.StartClient(2, ClientSim::Mode::Raw);
        QVERIFY(sim);
        // Five seconds, so the 400 ms late answers arrive well within the wait.
        f.Server->SetAnswerTimeout(5);
        sim->SetAnswer(4, ClientSim::Late(QStringLiteral("outer"), 400));
        sim->SetAnswer(6, ClientSim::Reply(QStringLiteral("inner")));
        // The sim answers something unrelated at once on the outer connection, so the receive path
        // runs on the slot while the outer dialog holds it: the slot must stay held.
        ClientSim::Answer outer = ClientSim::Late(QStringLiteral("outer"), 400);
        outer.Prefix = [](const MessagePack &request) {
            // Code 424242 matches no request.
            return AnswerBytes(request, 424242, QString());
        };
        sim->SetAnswer(4, outer);

        QString innerError;
        MessagePackPtr inner;
        // 150 ms into the outer dialog's 400 ms wait, the inner dialog runs nested inside it. The
        // outer slot is held, so the inner one opens a second connection with no probe.
        QTimer::singleShot(150, this, [&] { inner = Dialog(2, 6, innerError); });
        QString outerError;
        const MessagePackPtr answer = Dialog(2, 4, outerError);
        QVERIFY2(answer, qPrintable(outerError));
        QCOMPARE(answer->Message(), QStringLiteral("outer"));
        QTRY_VERIFY2(inner, qPrintable(innerError));
        QCOMPARE(inner->Message(), QStringLiteral("inner"));
        QCOMPARE(Headers(*sim), QList<int>({4, 6}));
        // Both connections stay open as idle slots after the two dialogs.
        QCOMPARE(f.Server->SlotCount(), 2);

        QString error;
        // Probe and request go on one connection, while the surplus idle slot is purged and its
        // connection closed.
        QVERIFY2(Dialog(2, 4, error), qPrintable(error));
        QCOMPARE(f.Server->SlotCount(), 1);
        QCOMPARE(Headers(*sim), QList<int>({4, 6, 0, 4}));
        QTRY_COMPARE(sim->OpenRawConnections(), 1);
    }

    // Stop during a dialog frees its slot after a bounded wait; the slot number is taken again at
    // once, and the dialog, when it resumes, fails without touching the new slot.
    void slotFreedUnderAWaitingDialog()
    {
        ClientSim *silent = f.StartClient(2, ClientSim::Mode::Raw);
        ClientSim *other = f.StartClient(3, ClientSim::Mode::Raw);
        QVERIFY(silent && other);
        silent->SetAnswer(4, ClientSim::Silence());
        QString otherError = QStringLiteral("not run");
        // At 100 ms, inside the silent dialog's wait, the server is stopped and restarted and a
        // dialog with client 3 runs. That dialog takes slot number 1 anew.
        QTimer::singleShot(100, this, [&] {
            f.Server->Stop_();
            QString startError;
            QVERIFY2(f.Server->Start(f.Port, startError), qPrintable(startError));
            // otherError is cleared on success and keeps the reason otherwise, so the empty string
            // expected below means the dialog succeeded.
            if (Dialog(3, 4, otherError)) {
                otherError.clear();
            }
        });
        QString error;
        QVERIFY(!Dialog(2, 4, error));
        QCOMPARE(error, QStringLiteral("Не получен ответ на запрос от удалённого компьютера!"));
        QCOMPARE(otherError, QString());
        QCOMPARE(f.DumpLines(), QStringList({QStringLiteral("1\t0\tOUT\tBUSY\tNOT SENDING\t7\t127.0.0.3")}));
        QVERIFY2(Dialog(3, 4, error), qPrintable(error));
        // The next dialog to client 3 reuses that slot after a probe.
        QCOMPARE(Headers(*other), QList<int>({4, 0, 4}));
    }

    // The client computer asks the server something, and the server's handler asks the client
    // back before it answers: the client answers while it waits.
    void serverAsksBackWhileTheClientWaits()
    {
        ClientSim *sim = f.StartClient(2, ClientSim::Mode::Control);
        QVERIFY(sim);
        // Both sides wait five seconds, so the nested exchange has time to finish.
        sim->Control()->SetAnswerTimeout(5);
        f.Server->SetAnswerTimeout(5);
        sim->SetAnswer(4, ClientSim::Reply(QStringLiteral("3")));
        QString backError;
        connect(f.Server.get(),
                &Quorvhandler::IncomingRequest,
                this,
                [&](const QString &ip, const MessagePackPtr &mes) {
                    // Runs on the server while the sim waits for its answer to header 31. It asks
                    // the sim header 4 and puts the reply, or the error, into the answer.
                    const MessagePackPtr state =
                        f.Server->DialogMessage(ip, f.Server->MakeMessagePacketFromParts(4), backError);
                    mes->SetMessage(state ? QStringLiteral("state ") + state->Message() : backError);
                });
        QString error;
        const MessagePackPtr answer = sim->SendRequest(QStringLiteral("127.0.0.1"), 31, QStringLiteral("12"), error);
        QVERIFY2(answer, qPrintable(error));
        QCOMPARE(answer->Message(), QStringLiteral("state 3"));
        // The sim's own request does not count among the messages it received; only the server's
        // header 4 does.
        QCOMPARE(Headers(*sim), QList<int>({4}));
    }

    // Requests from many connections at once, each of whose handlers asks a silent computer back:
    // every handler's wait nests inside the one before, so without a bound the stack ran out (a
    // hostile peer's crash). Past the bound a dialog fails at once; every request is still answered.
    void floodOfAskingBackNestsNoDeeperThanTheBound()
    {
        // Sixteen more connections than the number of waits the server will nest.
        constexpr int connections = Quorvhandler::MaxNestedWaits + 16;
        ClientSim *silent = f.StartClient(2, ClientSim::Mode::Raw);
        QVERIFY(silent);
        silent->SetAnswer(4, ClientSim::Silence());
        int inDialog = 0;
        int deepest = 0;
        QStringList refusals;
        connect(f.Server.get(), &Quorvhandler::IncomingRequest, this, [&](const QString &, const MessagePackPtr &mes) {
            // Depth before entering. The deepest handler saw MaxNestedWaits dialogs already
            // waiting.
            deepest = std::max(deepest, inDialog++);
            QString error;
            // Time-outs from the silent computer are expected; any other failure counts as a
            // refusal.
            if (!Dialog(2, 4, error)
                && error != QStringLiteral("Не получен ответ на запрос от удалённого компьютера!")) {
                refusals.append(error);
            }
            --inDialog;
            mes->SetMessage(QStringLiteral("answered"));
        });
        // All connections are open and every request is in the kernel before the server reads one;
        // they come from several club computers, each within its limit of connections.
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < connections; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            QVERIFY(socket->bind(SocketFixture::ClientAddress(3 + i / PeerLimits::ClubPerAddress)));
            socket->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), f.Port);
            QVERIFY(socket->waitForConnected(5000));
            // Waits until the server has a slot for this connection before opening the next.
            QTRY_COMPARE(f.Server->SlotCount(), i + 1);
            sockets.push_back(std::move(socket));
        }
        MessagePack request;
        request.SetPacketDirection(pdRequest);
        request.SetHeader(31);
        // Only its length is used: a socket counts as answered once that many bytes have arrived.
        const QByteArray answer = AnswerBytes(request, 0, QStringLiteral("answered"));
        for (const auto &socket : sockets) {
            // Written only after every connection exists, so the requests wait together and the
            // handlers nest.
            socket->write(PacketFraming::ToPacketString(request));
            QVERIFY(socket->flush());
        }
        const auto answered = [&] {
            return std::all_of(sockets.begin(), sockets.end(), [&](const auto &socket) {
                return socket->bytesAvailable() >= answer.size();
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(answered(), 30000);
        // MaxNestedWaits handlers get a dialog that waits and times out; the other 16 are refused
        // at once with the text below.
        QCOMPARE(deepest, int(Quorvhandler::MaxNestedWaits));
        QCOMPARE(refusals.size(), connections - Quorvhandler::MaxNestedWaits);
        QCOMPARE(refusals.constFirst(),
                 QStringLiteral("Слишком много незавершённых диалогов с компьютерами: запрос не отправлен!"));
        // Every handler has left its dialog, so the depth counter is back to zero.
        QCOMPARE(inDialog, 0);
    }

    void thousandDialogsLeaveNothingBehind()
    {
        ClientSim *sim = f.StartClient(2, ClientSim::Mode::Raw);
        QVERIFY(sim);
        sim->SetAnswer(4, ClientSim::Reply(QStringLiteral("-2")));
        sim->SetAnswer(5, ClientSim::Close());
        // Baseline taken after the sim is running, so only descriptors left over by the dialogs
        // can raise the count.
        const qsizetype descriptors = OpenFileDescriptors();
        int answered = 0;
        for (int i = 0; i < 1000; ++i) {
            QString error;
            // Every third dialog loses its connection, so slots come and go all the time.
            const bool closes = i % 3 == 2;
            if (Dialog(2, closes ? 5 : 4, error)) {
                ++answered;
            } else {
                QVERIFY2(closes, qPrintable(error));
            }
        }
        // i % 3 == 2 holds for 333 of the values 0 to 999 (2, 5, …, 998), which leaves 667
        // answered.
        QCOMPARE(answered, 667);
        // Each failed dialog drops its slot, so at most the one reused connection remains.
        QVERIFY(f.Server->SlotCount() <= 1);
        f.Server->Stop_();
        sim->Stop();
        QCOMPARE(f.Server->SlotCount(), 0);
        // QTRY gives the closing sockets later event loop turns to release their descriptors.
        QTRY_VERIFY(OpenFileDescriptors() <= descriptors);
    }

    void fiftyClientsAtOnce()
    {
        constexpr int clients = 50;
        f.Server->SetAnswerTimeout(20);
        // The server answers each request with the sender's address, a slash and the request's
        // text.
        connect(f.Server.get(), &Quorvhandler::IncomingRequest, this, [](const QString &ip, const MessagePackPtr &mes) {
            mes->SetMessage(ip + QLatin1Char('/') + mes->Message());
        });
        QList<ClientSim *> sims;
        for (int n = 2; n < 2 + clients; ++n) {
            ClientSim *sim = f.StartClient(n, ClientSim::Mode::Control);
            QVERIFY(sim);
            sim->Control()->SetAnswerTimeout(20);
            sims.append(sim);
        }
        QStringList answers;
        QStringList errors;
        for (ClientSim *sim : sims) {
            // Each request is started from the event loop rather than one after another here, so
            // all 50 are under way together.
            QTimer::singleShot(0, sim, [&, sim] {
                QString error;
                const MessagePackPtr answer =
                    sim->SendRequest(QStringLiteral("127.0.0.1"), 30, QStringLiteral("0"), error);
                (answer ? answers : errors).append(answer ? answer->Message() : error);
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(answers.size() + errors.size(), clients, 30000);
        QCOMPARE(errors, QStringList());
        answers.sort();
        QCOMPARE(answers.constFirst(), QStringLiteral("127.0.0.10/0"));
        QCOMPARE(answers.size(), clients);
    }
};

QTEST_GUILESS_MAIN(TestDialogMessage)
#include "tst_dialogmessage.moc"
