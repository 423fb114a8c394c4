// The entry-key changes of the Printer Setup screen: applied when it opens,
// undone when it closes (toolkit/keys.h ScopedEntryBindings).
#pragma once

#include "toolkit/keys.h"

extern const KeyBindingList PrinterSetupOpenBindings;
extern const KeyBindingList PrinterSetupCloseBindings;
