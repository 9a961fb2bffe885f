#include "app/desktop.h"

namespace pickwell {

Desktop::Desktop(Shell& shell, Clock& clock) : shell_(shell), clock_(clock) {}

void Desktop::startup(const Context& appContext) {
  ctx = appContext;
  loadSettings();
}

}  // namespace pickwell
