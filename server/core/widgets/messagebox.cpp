/*
 * Sends every message box through one Show, which records the request and then either returns the
 * next queued prepared answer or runs a modal QMessageBox. The typed helpers only choose the icon,
 * and Failure logs its text first. A startup function installs a presenter, so the widget-free
 * core's boxes take the same path. Tests queue answers with PrepareAnswer and collect the requests
 * with TakeRecords.
 */
#include "core/widgets/messagebox.h"

#include "core/errorbox.h"
#include "core/mainlog.h"
#include "entitylib.h"

#include <QAbstractButton>
#include <QApplication>
#include <QQueue>

namespace
{
// Only whether this environment variable is set matters; its value is never read.
const char *const UnexpectedBoxesFail = "QM_TEST_UNEXPECTED_BOXES_FAIL";

// Function-local statics are made on first use and shared by every caller in the process.
QQueue<QMessageBox::StandardButton> &PreparedAnswers()
{
    static QQueue<QMessageBox::StandardButton> answers;
    return answers;
}

QList<MessageBox::Record> &Records()
{
    static QList<MessageBox::Record> records;
    return records;
}
} // namespace

namespace
{
void ServeCoreBoxesAtStart()
{
    MessageBox::ServeCoreBoxes();
}
} // namespace

// Whatever links these boxes shows the core's boxes with them from the application's start.
Q_COREAPP_STARTUP_FUNCTION(ServeCoreBoxesAtStart)

QMessageBox::StandardButton
MessageBox::Critical(QWidget *parent, const QString &title, const QString &text, QMessageBox::StandardButtons buttons)
{
    return Show(QMessageBox::Critical, parent, title, text, buttons);
}

void MessageBox::Failure(QWidget *parent, const QString &title, const QString &text)
{
    // Logged first and simplified onto one line, so the failure is kept even if nobody answers the
    // box.
    MainLog().Log(text.simplified(), Logger::KindError);
    Critical(parent, title, text);
}

QMessageBox::StandardButton
MessageBox::Warning(QWidget *parent, const QString &title, const QString &text, QMessageBox::StandardButtons buttons)
{
    return Show(QMessageBox::Warning, parent, title, text, buttons);
}

QMessageBox::StandardButton MessageBox::Information(QWidget *parent,
                                                    const QString &title,
                                                    const QString &text,
                                                    QMessageBox::StandardButtons buttons)
{
    return Show(QMessageBox::Information, parent, title, text, buttons);
}

QMessageBox::StandardButton MessageBox::Question(QWidget *parent,
                                                 const QString &title,
                                                 const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    return Show(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

void MessageBox::ServeCoreBoxes()
{
    SetBoxPresenter([](BoxIcon Icon, const QString &Title, const QString &Text, bool Unattended) {
        // Only the critical icon maps to a critical box; any other core icon shows as Information.
        const QMessageBox::Icon icon = Icon == BoxIcon::Critical ? QMessageBox::Critical : QMessageBox::Information;
        // The suites prepare the answer of every box the program raises on its own: one they did not
        // expect would wait for a click nobody gives, so the run ends at once and says which.
        if (Unattended && PreparedAnswers().isEmpty() && qEnvironmentVariableIsSet(UnexpectedBoxesFail)) {
            qFatal("A box nobody was to answer: %s: %s", qUtf8Printable(Title), qUtf8Printable(Text));
        }
        // A core box always has a single OK and sits over whichever window is active, which may be
        // none.
        Show(icon, QApplication::activeWindow(), Title, Text, QMessageBox::Ok);
    });
}

void MessageBox::PrepareAnswer(QMessageBox::StandardButton answer)
{
    PreparedAnswers().enqueue(answer);
}

QList<MessageBox::Record> MessageBox::TakeRecords()
{
    // Unused answers are dropped so they cannot answer the next test's boxes.
    PreparedAnswers().clear();
    // std::exchange hands back the records and leaves an empty list in their place.
    return std::exchange(Records(), {});
}

QMessageBox::StandardButton MessageBox::Show(QMessageBox::Icon icon,
                                             QWidget *parent,
                                             const QString &title,
                                             const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    // Recorded before any answer is taken, so a box answered in advance is recorded too, along
    // with whether a transaction was open at that moment.
    Records().append({icon, title, text, Rollstrake::Transaction::InProgress()});
    if (!PreparedAnswers().isEmpty()) {
        const QMessageBox::StandardButton answer = PreparedAnswers().dequeue();
        // A queued NoButton is used up but falls through, so this one box is shown for real.
        if (answer != QMessageBox::NoButton) {
            return answer;
        }
    }
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(defaultButton);
    }
    // Qt's Russian texts leave this one in Latin letters.
    if (QAbstractButton *ok = box.button(QMessageBox::Ok)) {
        ok->setText(QStringLiteral("ОК"));
    }
    // exec returns the value of the standard button that was clicked, cast back to the enum.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
