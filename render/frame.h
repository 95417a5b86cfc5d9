// One frame of the cross-fade: the back buffer cleared, picture 1 copied onto it, picture 2
// blended in at the fade weight, the frame-rate text on top, then the flip.
#pragma once

#include "render/blend/blend.h"

// The fade weight, kept for the whole run; it moves once per blended frame.
extern FadeState Fade;

// Composes and shows one frame on the display's surfaces. It recovers from surface loss on the
// spot, a bounded number of times, and reports nothing: a frame whose lock fails is abandoned,
// one whose flip fails stays unshown, and the next call starts afresh.
void RenderFrame();
