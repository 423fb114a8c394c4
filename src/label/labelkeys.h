// The entry-key changes of the Define Label screen: applied when it opens,
// undone when it closes (toolkit/keys.h ScopedEntryBindings).
#pragma once

#include "toolkit/keys.h"

extern const KeyBindingList DefineLabelOpenBindings;
extern const KeyBindingList DefineLabelCloseBindings;
