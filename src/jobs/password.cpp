#include "jobs/password.h"
#include "resources/strings.h"

QString PasswordPrompt()
{
    return QStringLiteral("Enter a Pass-Word") + CrLf2 + QStringLiteral("Please save your password in a safe place.")
           + CrLf + QStringLiteral("It may be nearly impossible to retrieve your") + CrLf
           + QStringLiteral("garbled files if you forget your password. There") + CrLf
           + QStringLiteral("is NO TRICK to recovering a lost password.");
}

QString EnterPassword(JobHost &host)
{
    bool cancelled = false;
    const QString answer = host.InputBox(PasswordPrompt(), QStringLiteral("Password"), QString(), true, &cancelled);
    return cancelled ? QString() : answer.trimmed();
}
