#pragma once

#include <QString>

#include <functional>

// Failures of work that no operator action started (a poll, a client's request, a traffic chunk):
// each goes to the main log as an error line, and the operator sees one box at a time: those raised
// while one stands are shown in turn after it, a text already waiting only once. A box waits until
// no network dialog runs, so it never holds up a dialog's wait (nor the client waiting for its
// answer).
void ReportBackgroundError(const QString &Text);

// The box alone, for failures already logged by their reporter.
void ShowBackgroundBox(const QString &Text, const QString &Title = QStringLiteral("Внимание!"));

// The boxes still waiting are not shown (the window that would show them is going; their texts are
// in the log); one standing stays until it is answered.
void ForgetBackgroundBoxes();

// True while a background box is waiting to be shown or is open.
bool BackgroundErrorShown();

// Tells whether the box must wait (network dialogs are running).
void SetBackgroundErrorBusy(const std::function<bool()> &Busy);
