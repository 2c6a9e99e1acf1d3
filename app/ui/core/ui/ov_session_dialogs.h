#pragma once

// When the session ends (signed out, another account signed in, another
// environment chosen) every modal dialog the application shows closes as a
// cancel: the kit's modal layers over every window, and the windowed dialogs
// (date and time pickers, the print and file dialogs of the plug-ins).
// Whoever waits for an answer gets none, so nothing asked under one account
// is answered, and acted on, under the next. The library connects this to
// the end of every session when it loads.
void ovCloseModalDialogs();
