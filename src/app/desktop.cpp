#include "app/desktop.h"

#include "apple/pickup_session.h"

namespace pickwell {

Desktop::Desktop(Shell& shell, Clock& clock)
    : query(QueryRetailPickup),
      queryErrorStatus(StockQueryErrorStatus),
      shell_(shell),
      clock_(clock) {}

}  // namespace pickwell
