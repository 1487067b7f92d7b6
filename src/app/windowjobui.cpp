/*
 * A smaller job interface over the same window: messages and input boxes pass to the free
 * functions, SetBusy hands its code on unchanged, and SetStatus shows the caption in Label13.
 */
#include "app/windowjobui.h"
#include "app/frmzarvel.h"
#include "app/messages.h"

#include <QCoreApplication>

int WindowJobUi::ShowMessage(const QString &text, int style, const QString &title)
{
    return ::ShowMessage(text, style, title);
}

QString WindowJobUi::InputBox(const QString &prompt, const QString &title, const QString &defaultText, bool hidden,
                              bool *cancelled)
{
    return ::InputBox(prompt, title, defaultText, hidden, cancelled);
}

void WindowJobUi::SetBusy(int code)
{
    ::SetBusy(code);
}

void WindowJobUi::SetStatus(const QString &caption)
{
    m_window->Label13->setText(caption);
    m_window->Label13->show();
}

void WindowJobUi::ProcessEvents()
{
    // Each call handles pending events for at most 50 ms.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}
