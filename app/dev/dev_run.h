#pragma once

class Navigator;
class Orvanta;

// The unattended run of the development backend (scripts/run.sh): with
// ORVANTA_DEV_CAPTURE_DIR set, the application saves a picture of the sign-in
// page and of what it reached after sign-in there; ORVANTA_DEV_AUTO_SIGN_IN
// presses the sign-in button once; ORVANTA_DEV_QUIT_AFTER_CAPTURE ends the run
// after the last picture; ORVANTA_DEV_PICK_FILE answers every image picker
// with that file. Without these variables it does nothing.
namespace DevRun {
void attach(Orvanta *root);
// Makes the image pickers answer with ORVANTA_DEV_PICK_FILE, when it is set.
void installPickFile();
// Back at the depth a screen was opened from, with nothing of it left on
// show: a dialog or sheet it opened (the admission's result sheet) belongs to
// the window and stays when its page goes.
void leaveScreen(Navigator *nav, int depth);
}
