#pragma once
// The password of the following archive and extraction jobs: in memory only, for the
// rest of the run, until it is entered again.

#include <QString>

// The prompt of the password box.
QString PasswordPrompt();
// Asks for the password (typed characters hidden) and stores it trimmed; Cancel or only
// blanks clear it.
void EnterPassword();
