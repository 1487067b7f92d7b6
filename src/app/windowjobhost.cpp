/*
 * Carries out the job host's calls on the frmZarvel window it was given. Messages and input boxes
 * pass straight to the free functions. Dialogs are built on the window, filled, shown modally
 * through Run, and then read. The status widgets (Label13, Label7, picStage[0] and Timer1) are
 * shown, hidden or recoloured; ResetBusyDisplay undoes what ShowProgress and ShowFinished set.
 */
#include "app/windowjobhost.h"

#include "app/forms/arjmsg.h"
#include "app/forms/exist_frm.h"
#include "app/forms/frmmbox.h"
#include "app/frmzarvel.h"
#include "app/messages.h"
#include "app/session.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {
const QColor kLightGrey(0xC0, 0xC0, 0xC0);
const QColor kBrightGreen(0x00, 0xFF, 0x00);

void SetBackground(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    label->setPalette(palette);
}

// Shows `dialog` modally; a test's hook answers it instead.
void Run(QDialog &dialog)
{
    // When a hook is set it receives the dialog instead of exec, so the dialog is never shown and
    // the caller reads whatever the hook left in its fields.
    if (auto &hook = WindowJobHost::OnDialog()) {
        hook(&dialog);
        return;
    }
    dialog.exec();
}
} // namespace

std::function<void(QDialog *)> &WindowJobHost::OnDialog()
{
    // A function-local static gives one hook for the whole process, empty until a test assigns it;
    // it is returned by reference so callers can set or clear it.
    static std::function<void(QDialog *)> hook;
    return hook;
}

int WindowJobHost::ShowMessage(const QString &text, int style, const QString &title)
{
    return ::ShowMessage(text, style, title);
}

QString WindowJobHost::InputBox(const QString &prompt, const QString &title, const QString &defaultText, bool hidden,
                                bool *cancelled)
{
    return ::InputBox(prompt, title, defaultText, hidden, cancelled);
}

ExistsChoice WindowJobHost::AskArchiveExists(const QString &path)
{
    return ArjMsg::Ask(path, m_window);
}

FileCreation WindowJobHost::AskFileCreation(const QString &caption, QString *name)
{
    Exist_Frm dialog(m_window);
    dialog.Lbl_Cap->setText(caption);
    if (name)
        dialog.Txt_Name->setText(*name);
    Run(dialog);
    // The name works both ways: it is the dialog's starting text, and TargetFile is copied back
    // into it only when the caller passed one.
    if (name)
        *name = dialog.TargetFile;
    // ExistAnswer is clamped to 0..3 before the conversion, so an answer such as -1 or 7 becomes 0
    // or 3 rather than a value outside FileCreation's range.
    return FileCreation(qBound(0, dialog.ExistAnswer, 3));
}

void WindowJobHost::ShowRestoredFiles(const QStringList &names, const QString &destination)
{
    frmMBox box(m_window);
    box.List1->clear();
    box.List1->addItems(names);
    box.Label3->setText(destination);
    box.raise();
    Run(box);
}

void WindowJobHost::SetBusy(bool on)
{
    ::SetBusy(on ? PointerHourglass : PointerDefault);
}

void WindowJobHost::ClearBusy()
{
    // Drops the session's busy count to zero and then restores the default pointer, whatever
    // SetBusy calls came before.
    Session().BusyCount = 0;
    ::SetBusy(PointerDefault);
}

void WindowJobHost::SetStatus(const QString &caption)
{
    m_window->Label13->setText(caption);
    m_window->Label13->show();
}

void WindowJobHost::ShowBusyPicture()
{
    m_window->picStage[0]->show();
}

void WindowJobHost::ShowProgress(const QString &caption)
{
    m_window->Timer1->start();
    m_window->picStage[0]->hide();
    m_window->Label13->setText(caption);
    m_window->Label13->show();
    m_window->Label7->hide();
}

void WindowJobHost::ShowFinished()
{
    m_window->Timer1->stop();
    // Green marks a finished job; ResetBusyDisplay sets the background back to light grey.
    SetBackground(m_window->Label13, kBrightGreen);
}

void WindowJobHost::HideStatus()
{
    m_window->Label13->hide();
}

void WindowJobHost::ResetBusyDisplay()
{
    m_window->Timer1->stop();
    m_window->picStage[0]->hide();
    m_window->Label13->hide();
    SetBackground(m_window->Label13, kLightGrey);
    m_window->Label7->show();
}

void WindowJobHost::SelectDestinationDrive(const QString &root)
{
    for (int i = 0; i < m_window->DestDrive->count(); ++i) {
        const QString text = m_window->DestDrive->itemText(i);
        // An entry matches when it is the root itself or the root followed by a blank and more
        // text, so "C:" matches "C:" and "C: System" but not "C:X".
        if (text == root || text.startsWith(root + QLatin1Char(' '))) {
            // An entry that is already chosen is left alone; when no entry matches, the selection
            // stays as it was.
            if (m_window->DestDrive->currentIndex() != i)
                m_window->DestDrive->setCurrentIndex(i);
            return;
        }
    }
}

void WindowJobHost::Beep()
{
    QApplication::beep();
}

void WindowJobHost::ProcessEvents()
{
    // Handles pending events for at most 50 ms per call, so a long job that calls this in its loop
    // keeps the window answering.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}
