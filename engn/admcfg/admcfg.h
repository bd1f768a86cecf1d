// The administration server's configuration tasks (libadmcfg.so): one
// task of a remote configuration client, given as a task value and a
// request text, is turned back into configuration objects, run on this
// machine through the configuration library (cfgica, session mode 0, its
// caches reloaded first) and answered with a result code, a reply text and,
// on failure, a message and a help text. Its records and codes are those
// of the administration server's call (cfgserver.h).
#pragma once

#include "cfgserver.h"
