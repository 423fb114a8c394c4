// --queues: the CUPS print queues listed (the queues themselves, and how
// pages are sent to one, are the pages module's: pages/pages.h).
#pragma once

#include "pages/pages.h"

// --queues: a line per queue lpstat knows with its default media; the exit
// code (1 with lpstat's own line when it cannot list them).
int ListQueues();
