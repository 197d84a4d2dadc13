/*
 * Keeps one program-wide presenter that ShowBox and ShowError hand every box to; ShowError logs
 * the text whether or not a presenter is set.
 */
#include "core/errorbox.h"

#include "core/mainlog.h"

namespace
{
BoxPresenter &CurrentPresenter()
{
    static BoxPresenter presenter;
    return presenter;
}
} // namespace

void SetBoxPresenter(BoxPresenter Presenter)
{
    CurrentPresenter() = std::move(Presenter);
}

void ShowBox(BoxIcon Icon, const QString &Title, const QString &Text, bool Unattended)
{
    if (CurrentPresenter()) {
        CurrentPresenter()(Icon, Title, Text, Unattended);
        return;
    }
    // Without a presenter the box's title and icon are lost; only its text reaches the log.
    MainLog().Log(Text, Logger::KindError);
}

void ShowError(const QString &Text)
{
    // Logged too, on one line: the box may be answered by no one.
    MainLog().Log(Text.simplified(), Logger::KindError);
    if (CurrentPresenter()) {
        CurrentPresenter()(BoxIcon::Critical, QStringLiteral("Внимание!"), Text, false);
    }
}
