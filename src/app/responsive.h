#pragma once
// Long work (a search of a whole volume) off the user-interface thread, while that thread
// goes on handling events, so that the window stays responsive until the work ends.

#include <QString>

#include <atomic>
#include <functional>

// Runs `work` on a thread of its own and returns its result when it ends; meanwhile this
// thread handles events. `abandon` (may be empty) is asked every few milliseconds; once
// it says yes, the flag passed to `work` is set, and the work should return soon.
QString RunWhileResponsive(const std::function<QString(const std::atomic<bool> &stop)> &work,
                           const std::function<bool()> &abandon = {});
