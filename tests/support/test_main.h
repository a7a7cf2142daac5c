#pragma once

#include <QTest>

// Runs a Qt Test class in a fresh temporary home: HOME and the XDG folders
// point into a directory that is removed afterwards, so the log directory,
// the preferences store and the downloads folder are real but private to
// the run. On Windows the known folders (downloads, documents, application
// data) and the registry root of the preferences store are redirected into
// it as well.
//
//     KESTROVA_TEST_MAIN(TestLogger, QCoreApplication)
//
// The second argument is the application class the test needs
// (QCoreApplication, QGuiApplication or QApplication).
namespace TestSupport {

// Creates the temporary home and points the environment at it. Returns its
// path. Call before the application object exists. The path is also in
// KESTROVA_TEST_HOME, for the helper programs a test starts (see
// adoptTemporaryHome()).
QString setUpTemporaryHome();
// In a helper program a test started: its user folders below the test's
// home too, where the system rather than the environment names them (the
// Windows known folders). Does nothing outside a test. Call before any
// folder is asked for.
void adoptTemporaryHome();
// Removes the temporary home.
void tearDownTemporaryHome();

} // namespace TestSupport

#define KESTROVA_TEST_MAIN(TestClass, ApplicationClass) KESTROVA_TEST_MAIN_PREPARED(TestClass, ApplicationClass, )

// As KESTROVA_TEST_MAIN, with a statement run before the application object
// is made (see gui/support/gui_test_main.h).
#define KESTROVA_TEST_MAIN_PREPARED(TestClass, ApplicationClass, beforeApplication) \
    int main(int argc, char *argv[])                              \
    {                                                             \
        TestSupport::setUpTemporaryHome();                        \
        int result = 0;                                           \
        {                                                         \
            beforeApplication                                     \
            ApplicationClass app(argc, argv);                     \
            app.setAttribute(Qt::AA_Use96Dpi, true);              \
            TestClass test;                                       \
            QTEST_SET_MAIN_SOURCE_PATH                            \
            result = QTest::qExec(&test, argc, argv);             \
        }                                                         \
        TestSupport::tearDownTemporaryHome();                     \
        return result;                                            \
    }
