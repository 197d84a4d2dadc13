#include "core/backgrounderror.h"

#include "core/errorbox.h"
#include "core/mainlog.h"

#include <QList>
#include <QTimer>

namespace
{
constexpr int RetryMs = 100;

struct PendingBox
{
    QString Text;
    QString Title;

    bool operator==(const PendingBox &) const = default;
};

// The box on the screen first, then those raised while it stands, in turn.
QList<PendingBox> g_boxes;
bool g_standing = false;
std::function<bool()> g_Busy;

void ShowNextWhenIdle()
{
    if (g_boxes.isEmpty()) {
        return;
    }
    if (g_Busy && g_Busy()) {
        QTimer::singleShot(RetryMs, ShowNextWhenIdle);
        return;
    }
    const PendingBox box = g_boxes.first();
    // Runs the box's own loop: boxes raised meanwhile join the queue.
    g_standing = true;
    ShowBox(BoxIcon::Critical, box.Title, box.Text, true);
    g_standing = false;
    g_boxes.removeFirst();
    if (!g_boxes.isEmpty()) {
        QTimer::singleShot(0, ShowNextWhenIdle);
    }
}
} // namespace

void ReportBackgroundError(const QString &Text)
{
    MainLog().Log(Text, Logger::KindError);
    ShowBackgroundBox(Text);
}

void ShowBackgroundBox(const QString &Text, const QString &Title)
{
    // A box that already waits or stands is not shown twice in a row.
    const PendingBox box{Text, Title};
    if (g_boxes.contains(box)) {
        return;
    }
    g_boxes.append(box);
    if (g_boxes.size() == 1) {
        QTimer::singleShot(0, ShowNextWhenIdle);
    }
}

void ForgetBackgroundBoxes()
{
    g_boxes.erase(g_boxes.begin() + (g_standing ? 1 : 0), g_boxes.end());
}

bool BackgroundErrorShown()
{
    return !g_boxes.isEmpty();
}

void SetBackgroundErrorBusy(const std::function<bool()> &Busy)
{
    g_Busy = Busy;
}
