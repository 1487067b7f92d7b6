#include "jobs/password.h"
#include "app/session.h"
#include "jobs/jobui.h"
#include "resources/strings.h"

QString PasswordPrompt()
{
    return QStringLiteral("Enter a Pass-Word") + CrLf2 + QStringLiteral("Please save your password in a safe place.")
           + CrLf + QStringLiteral("It may be nearly impossible to retrieve your") + CrLf
           + QStringLiteral("garbled files if you forget your password. There") + CrLf
           + QStringLiteral("is NO TRICK to recovering a lost password.");
}

void EnterPassword()
{
    bool cancelled = false;
    const QString answer = CurrentJobUi().InputBox(PasswordPrompt(), QStringLiteral("Password"), QString(), true,
                                                   &cancelled);
    Session().Password = cancelled ? QString() : answer.trimmed();
}
