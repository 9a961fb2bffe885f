// The operations of Desktop offered to the page, registered in one place.
//
// Only public operations that work are registered; the lifecycle hooks and
// internal steps never are. Add one Bind line per new operation.
#pragma once

#include "app/desktop.h"
#include "shell/dispatcher.h"

namespace pickwell {

void RegisterDesktopOperations(Dispatcher& dispatcher, Desktop& desktop);

}  // namespace pickwell
