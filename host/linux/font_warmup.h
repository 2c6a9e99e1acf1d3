#pragma once

namespace orv::host {

// Reads the system's font configuration on a helper thread, so that the first
// frame's text does not wait for it.
void warmFontConfiguration();

// Waits until that reading is done. Called before the first text is laid
// out: fontconfig does not wait for a reading already under way, and would
// read the whole configuration again on this thread.
void awaitFontConfiguration();

} // namespace orv::host
