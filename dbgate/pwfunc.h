// Password text coding: what the library itself needs beyond the exports.
#pragma once

namespace cli {

// Wipes the calling thread's result areas of the password functions; the caller
// that handed a decoded password to a driver calls it once the driver is done.
void PasswdWipe();

}  // namespace cli
