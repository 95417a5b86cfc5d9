// What the DirectDraw stand-in does when the display changes, as the window manager tells it
// through the listener DirectDraw names, and how tests see what it holds.
#pragma once

#include <cstddef>

namespace platform {

// Activation changed. Losing it in exclusive mode loses the primary surface and its back
// buffer; regaining it lets Restore succeed again.
void OnProgramActivation(bool active);
// The display took all surface memory away, as on a mode change.
void LoseDisplaySurfaces();

// Objects still alive, so tests can prove nothing leaks.
std::size_t LiveDirectDrawObjects();
std::size_t LiveSurfaces();

} // namespace platform
