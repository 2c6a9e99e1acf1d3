#pragma once

class OVWriteGuard;

// Makes guard the guard of a button that starts the app-wide debit-note flow:
// its presses are dropped while a flow runs, whichever page started it.
OVWriteGuard *xreostikaGuardWhileRunning(OVWriteGuard *guard);
