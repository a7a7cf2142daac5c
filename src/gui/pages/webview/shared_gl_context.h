#pragma once

// The OpenGL context that the web engine shares with the web views, made
// when the user sets out to open a robot page rather than when the program
// starts.
//
// Qt WebEngine needs a context that every OpenGL context of the program
// shares (Qt::AA_ShareOpenGLContexts), and by default Qt makes it while the
// application object is constructed. Making a context loads the system's
// OpenGL implementation: a vendor's driver on Windows, Mesa with its LLVM
// on Linux (some 50 MB resident), long before the robot list needs any of
// it. deferCreation(), called before the application object exists, sets
// the attribute and puts in place the shared context object, not yet made,
// so that neither Qt nor Qt WebEngine makes one at start. prepare() makes it
// on a worker thread once the user has asked to connect (a robot chosen, an
// address being entered), while the user confirms; ensureCreated(), before
// the first web view or web profile exists, waits for that or makes it
// itself. No other OpenGL context exists before then (the robot list and
// the other pages draw with the raster engine), so every context made
// afterwards shares with it exactly as it would have.
//
// This rests on Qt's own code paths, the same on every platform: the
// application object makes a global share context only when the attribute
// is set and none is in place yet, and Qt WebEngine's initialisation keeps
// one that is already in place (on Windows it also asks Direct3D for
// thread safety first, unchanged). A QOpenGLContext may be made on one
// thread and moved to another (QObject::moveToThread()) when it is current
// on no thread, which is how create() leaves it.
//
// Without deferCreation() (a test program, a tool), Qt WebEngine makes the
// context at start as usual and the other two do nothing.
namespace SharedGlContext {

// Before the QApplication is constructed.
void deferCreation();

// The user is about to open a robot page: starts making the context in the
// background, where the platform makes OpenGL contexts on other threads
// (QOpenGLContext::supportsThreadedOpenGL()); otherwise leaves it to
// ensureCreated(). GUI thread; returns at once; idempotent.
void prepare();

// Before the first web view or web profile; GUI thread. Idempotent.
void ensureCreated();

} // namespace SharedGlContext
