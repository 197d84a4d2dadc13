#pragma once

#include <QString>

#include <functional>

// The operator's message boxes as the widget-free core asks for them. The window layer installs the
// real boxes at start; until then (a program or test without windows) a box's text goes to the main
// log as an error line, so nothing the operator was to read is lost.
enum class BoxIcon
{
    Critical,
    Information,
};

// Unattended: raised on a later turn by the program itself, with no operator's action waiting on it.
using BoxPresenter = std::function<void(BoxIcon Icon, const QString &Title, const QString &Text, bool Unattended)>;

// Replaces the boxes; an empty presenter goes back to the main log.
void SetBoxPresenter(BoxPresenter Presenter);

// A modal box with one OK button.
void ShowBox(BoxIcon Icon, const QString &Title, const QString &Text, bool Unattended = false);

// The modal error box: Text, a critical icon, one OK button, the title "Внимание!". The text is
// logged as an error line too: callers do not log it themselves.
void ShowError(const QString &Text);
