/*
 * Wraps the computers panel as the main window's computers view. The panel fills the widget
 * without margins, and every per-computer call is handed to it unchanged. Its four requests are
 * raised again as MainFrame's own signals, so listeners connect to MainFrame alone.
 */
#include "core/window/mainframe.h"

#include "seances/computersframe.h"

#include <QVBoxLayout>

MainFrame::MainFrame(SeanceData &Data, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MainFrame"));
    // The panel gets m_feedback, a member that is already built before the constructor body runs.
    m_panel = new ComputersFrame(Data, m_feedback, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    // These connect signal to signal. The requests return their answers through reference
    // arguments, which reach the panel only while these connections run directly on one thread.
    connect(m_panel, &ComputersFrame::QueryUserState, this, &MainFrame::QueryUserState);
    connect(m_panel, &ComputersFrame::SendServerSettings, this, &MainFrame::SendServerSettings);
    connect(m_panel, &ComputersFrame::Reboot, this, &MainFrame::Reboot);
    connect(m_panel, &ComputersFrame::BeginSeance, this, &MainFrame::BeginSeance);
}

MainFrame::~MainFrame()
{
    // The tiles save their traffic as they go and report through m_feedback: they go first.
    delete m_panel;
}

bool MainFrame::Changed()
{
    return false;
}

void MainFrame::LoadSettings()
{
    m_panel->LoadSettings();
}

bool MainFrame::ValidateAndSave()
{
    return true;
}

QWidget *MainFrame::Widget()
{
    return this;
}

// MainFrame keeps no per-computer state: this call and those below answer whatever the panel
// answers.
qint32 MainFrame::UserState(qint32 ComputerNum)
{
    return m_panel->UserState(ComputerNum);
}

void MainFrame::SetUserState(qint32 ComputerNum, qint32 State)
{
    m_panel->SetUserState(ComputerNum, State);
}

void MainFrame::ShortcutStarted(qint32 ComputerNum, qint32 ShortcutCode)
{
    m_panel->ShortcutStarted(ComputerNum, ShortcutCode);
}

bool MainFrame::IsInternetAllowed(qint32 ComputerNum)
{
    return m_panel->IsInternetAllowed(ComputerNum);
}

bool MainFrame::IncreaseCurSeanceTraffic(qint32 ComputerNum, qint32 Download, qint32 Upload)
{
    return m_panel->IncreaseCurSeanceTraffic(ComputerNum, Download, Upload);
}

std::vector<SeanceCount> MainFrame::UnwrittenCounts()
{
    return m_panel->UnwrittenCounts();
}

void MainFrame::CountsWritten(const std::vector<SeanceCount> &Counts)
{
    m_panel->CountsWritten(Counts);
}

void MainFrame::SeanceChanged(qint32 Kind)
{
    m_panel->SeanceChanged(Kind);
}

void MainFrame::SetIntervals()
{
    m_panel->SetIntervals();
}

ComputersFrame *MainFrame::Panel() const
{
    return m_panel;
}
