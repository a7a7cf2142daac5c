#pragma once

#include "gui/program_wiring.h"

// The connection pages of the product: the robot's web interface in a
// WebViewPage, with the connection's presence channel started as the page
// is made; meanwhile the OpenGL context the pages share is made in the
// background (SharedGlContext::prepare).
ConnectionPages webViewPages();
