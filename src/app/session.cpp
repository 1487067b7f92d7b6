/*
 * Gives every caller the same session state, built on first use.
 */
#include "app/session.h"

SessionState &Session()
{
    static SessionState session;
    return session;
}
