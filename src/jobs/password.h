#pragma once
// The password of the following archive and extraction jobs. Whoever asks keeps it in
// memory only, for the rest of the run, until it is entered again.

#include "jobs/jobhost.h"

#include <QString>

// The prompt of the password box.
QString PasswordPrompt();
// The prompt of the second box, which asks for a new archive's password once more.
QString PasswordAgainPrompt();
// Asks `host` for the password (typed characters hidden); returns it trimmed. Cancel or
// only blanks give an empty one, which clears it. With `confirm` (an archive is to be made
// with it) a password is asked for twice: when the second answer differs or is cancelled,
// the user is told and `current` stays.
QString EnterPassword(JobHost &host, bool confirm = false, const QString &current = QString());
