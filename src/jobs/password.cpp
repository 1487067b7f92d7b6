/*
 * Builds the two password prompts and asks the host for a password: once, or, for a new archive,
 * twice with the two answers compared.
 */
#include "jobs/password.h"
#include "resources/strings.h"

QString PasswordPrompt()
{
    return QStringLiteral("Enter a Pass-Word") + CrLf2 + QStringLiteral("Please save your password in a safe place.")
           + CrLf + QStringLiteral("It may be nearly impossible to retrieve your") + CrLf
           + QStringLiteral("garbled files if you forget your password. There") + CrLf
           + QStringLiteral("is NO TRICK to recovering a lost password.");
}

QString PasswordAgainPrompt()
{
    return QStringLiteral("Enter the Pass-Word once more.") + CrLf2
           + QStringLiteral("A typing error here would lock you out of the new archive.");
}

QString EnterPassword(JobHost &host, bool confirm, const QString &current)
{
    const QString title = QStringLiteral("Password");
    bool cancelled = false;
    const QString answer = host.InputBox(PasswordPrompt(), title, QString(), true, &cancelled).trimmed();
    // Cancel returns an empty string. An empty answer, or no confirmation wanted, returns the
    // first answer without a second box.
    if (cancelled || answer.isEmpty() || !confirm)
        return cancelled ? QString() : answer;
    const QString again = host.InputBox(PasswordAgainPrompt(), title, QString(), true, &cancelled).trimmed();
    // A cancelled second box counts as a mismatch, so `current` is returned instead of the
    // unconfirmed answer.
    if (cancelled || again != answer) {
        host.Beep();
        host.ShowMessage(QStringLiteral(" The two Pass-Words differ. ") + CrLf
                             + (current.isEmpty() ? QStringLiteral(" No password is set. ")
                                                  : QStringLiteral(" The password set before stays. ")),
                         StyleOk + StyleExclamation, ResString(TitleArchiverMessage));
        return current;
    }
    return answer;
}
