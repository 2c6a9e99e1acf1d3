#pragma once

namespace orv::host {

// Reads the system's font configuration on a helper thread, so that the first
// frame's text does not wait for it.
void warmFontConfiguration();

} // namespace orv::host
