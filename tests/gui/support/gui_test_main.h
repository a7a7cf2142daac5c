#pragma once

#include "gui/pages/webview/shared_gl_context.h"
#include "support/test_main.h"

#include <QApplication>

// A widget test starts as the program does: the OpenGL context that web
// views share is put in place, not made, before the application object
// exists, and made with the first robot page. A test that shows no web
// view then never loads the system's OpenGL. Made at start, as Qt WebEngine
// would otherwise do in any program that links it, Mesa's driver keeps a
// small allocation for the process's life that LeakSanitizer reports at
// exit on some processors, with a stack cut at the driver's first frame
// (the driver is unloaded by then), so no suppression can name it.
//
//     KESTROVA_GUI_TEST_MAIN(TestHomeScreen)
#define KESTROVA_GUI_TEST_MAIN(TestClass) \
    KESTROVA_TEST_MAIN_PREPARED(TestClass, QApplication, SharedGlContext::deferCreation();)
