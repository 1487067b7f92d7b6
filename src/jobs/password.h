#pragma once
// The password of the following archive and extraction jobs. Whoever asks keeps it in
// memory only, for the rest of the run, until it is entered again.

#include "jobs/jobhost.h"

#include <QString>

// The prompt of the password box.
QString PasswordPrompt();
// Asks `host` for the password (typed characters hidden); returns it trimmed. Cancel or
// only blanks give an empty one, which clears it.
QString EnterPassword(JobHost &host);
