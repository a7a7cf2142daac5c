// The robot page's own dialogs (alert, confirm, prompt, the leave-page
// confirmation, the file chooser) on the connection page, with real Qt
// WebEngine against the simulated robot's pages and a real mosquitto on
// loopback (run under Xvfb): whatever makes the page leave while one is open
// (the robot's refusal, a second renderer crash, a load error, the window
// coming back with a leave pending, Back to List, the keyboard) closes it
// first and leaves once it has returned; Back to List and the window's close
// work while one is open; a page that asks again and again can be told to
// stop.

#include "core/generated/l10n.h"
#include "core/presence/connection_presence.h"
#include "core/presence/mqtt_manager.h"
#include "gui/app_frame.h"
#include "gui/main_window.h"
#include "gui/pages/home/home_screen.h"
#include "gui/pages/webview/page_dialogs.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"
#include "gui/support/gui_test_main.h"
#include "gui/support/shown_page.h"
#include "support/loopback_robots.h"
#include "support/free_port.h"
#include "support/presence_broker.h"
#include "support/webview_page_test.h"
#include "web_interface.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QScopeGuard>
#include <QUrlQuery>
#include <QWebEngineView>
#include <QWindow>
#include <QGuiApplication>

#if defined(KESTROVA_TEST_XCB)
#include <xcb/xcb.h>
#endif

#include <functional>
#include <memory>

#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

const QString rejected = u"CobotClient/ConnectRejected"_s;

// Asks `window` to close as the window manager does when the user clicks
// its close button (WM_DELETE_WINDOW), through the X server; false where
// that cannot be done.
bool closeAsTheWindowManagerDoes(QWidget *window)
{
#if defined(KESTROVA_TEST_XCB)
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    xcb_connection_t *connection = x11->connection();
    const auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
    return true;
#else
    Q_UNUSED(window);
    return false;
#endif
}

} // namespace

class TestWebViewDialogs : public WebViewPageTest
{
    Q_OBJECT

private Q_SLOTS:
    void leaveClosesTheOpenDialogFirst_data();
    void leaveClosesTheOpenDialogFirst();
    void dialogsClosedByTheProgramAnswerCancel_data();
    void dialogsClosedByTheProgramAnswerCancel();
    void windowCloseWorksWhileADialogIsOpen();
    void dialogLoopIsLeftAtTheFirstDialog();
    void repeatedDialogsOfferToStop_data();
    void repeatedDialogsOfferToStop();

private:
    // Starts this test function's broker and forgets the answers of the
    // last one.
    bool prepare();
    // Opens /hostile/dialogs with a presence channel and waits until it has
    // loaded and the robot has heard of it (its identifier in `id`).
    WebViewPage *openDialogs(QString *id, const WebViewTimings &timings = WebViewTimings());
    // Makes the page open a dialog of `kind` ("alert", "confirm", "prompt",
    // "leavePage", "fileChooser").
    void openDialog(WebViewPage *page, const QString &kind);
    // The page dialog open on the page (in the test's frame, or in
    // `window`), if any.
    QWidget *shownDialog(QWidget *window = nullptr) const;
    // Runs `step` from inside the event loop of each dialog shown (in the
    // test's frame, or in `window`), once it is on screen, until `step` says
    // it is done; for as long as `poll` lives.
    void whileShown(QTimer &poll, std::function<bool(QWidget *dialog)> step) { whileShown(poll, nullptr, step); }
    void whileShown(QTimer &poll, QWidget *window, std::function<bool(QWidget *dialog)> step);
    // The values reported as "/answer?kind=<kind>".
    QStringList answers(const QString &kind) const;
    void crashRenderer(WebViewPage *page, int signal);

    std::unique_ptr<TestPresenceBroker> m_broker;
    QList<QUrl> m_answers;
    bool m_listening = false;
};

bool TestWebViewDialogs::prepare()
{
    if (!m_listening) {
        m_listening = true;
        connect(m_robot.get(), &WebInterface::requestReceived, this, [this](const QUrl &url) {
            if (url.path() == u"/answer")
                m_answers.append(url);
        });
    }
    m_answers.clear();
    m_broker = std::make_unique<TestPresenceBroker>();
    QString error;
    if (!m_broker->start(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

WebViewPage *TestWebViewDialogs::openDialogs(QString *id, const WebViewTimings &timings)
{
    const QString url = address(u"/hostile/dialogs?lang=en"_s);
    WebViewPage *page = open(url, u"7.6.0"_s, timings, ConnectionPresence::start(MqttManager::factory(m_broker->port()), url));
    *id = TestPresenceBroker::lastClientId(log());
    if (id->isEmpty())
        return nullptr;
    if (!waitFor([&] {
            return page->isPageLoaded()
                   && m_broker->payloadsOn(u"CobotClient/Connected"_s).contains(id->toLatin1());
        },
                 40000))
        return nullptr;
    return page;
}

void TestWebViewDialogs::openDialog(WebViewPage *page, const QString &kind)
{
    if (kind == u"fileChooser") {
        userClick(page, u"file"_s);
    } else if (kind == u"leavePage") {
        // The engine asks only for a page the user has touched.
        userClick(page, u"pad"_s);
        QVERIFY(waitFor([&] { return evaluate(page, u"window.padClicks"_s).toInt() == 1; }, loadWait));
        QCOMPARE(evaluate(page, u"guardLeaving()"_s).toBool(), true);
        button(page, u"refreshButton"_s)->click();
    } else {
        QCOMPARE(evaluate(page, u"ask('%1')"_s.arg(kind)).toBool(), true);
    }
}

QWidget *TestWebViewDialogs::shownDialog(QWidget *window) const
{
    QWidget *in = window ? window : m_frame;
    for (QWidget *dialog : in->findChildren<QWidget *>()) {
        // Also while the window itself is hidden.
        if ((dialog->objectName() == u"pageDialog" || dialog->objectName() == u"pageFileChooser")
            && dialog->isVisibleTo(in))
            return dialog;
    }
    return nullptr;
}

void TestWebViewDialogs::whileShown(QTimer &poll, QWidget *window, std::function<bool(QWidget *dialog)> step)
{
    // A dialog still open long after its step is closed here, so that a
    // failing test ends instead of waiting inside the dialog for ever.
    struct State
    {
        bool done = false;
        QElapsedTimer sinceShown;
    };
    auto state = std::make_shared<State>();
    // With the window as the context, a poll that outlives the window stops
    // with it instead of looking into it.
    QObject *context = window ? static_cast<QObject *>(window) : this;
    connect(&poll, &QTimer::timeout, context, [this, window, step, state] {
        QWidget *dialog = shownDialog(window);
        if (!dialog)
            return;
        if (!state->sinceShown.isValid())
            state->sinceShown.start();
        if (state->sinceShown.elapsed() > 20000) {
            qWarning("a page dialog is still open 20 s after the test's step began: closed by the test");
            if (auto *open = qobject_cast<QDialog *>(dialog))
                open->reject();
            return;
        }
        if (!state->done)
            state->done = step(dialog);
    });
    poll.start(50);
}

QStringList TestWebViewDialogs::answers(const QString &kind) const
{
    QStringList values;
    for (const QUrl &url : m_answers) {
        const QUrlQuery query(url);
        if (query.queryItemValue(u"kind"_s) == kind)
            values.append(query.queryItemValue(u"value"_s, QUrl::FullyDecoded));
    }
    return values;
}

void TestWebViewDialogs::crashRenderer(WebViewPage *page, int signal)
{
    const qint64 pid = page->webPage()->renderProcessPid();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), signal), 0);
}

void TestWebViewDialogs::leaveClosesTheOpenDialogFirst_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("bar");  // the bar the user sees on the robot list
    const QString refused = u"The robot refused this connection: another client may be in control of it"_s;
    QTest::newRow("alert, the robot refuses the client") << u"alert"_s << u"refusal"_s << refused;
    QTest::newRow("confirm, the robot refuses the client") << u"confirm"_s << u"refusal"_s << refused;
    QTest::newRow("prompt, the robot refuses the client") << u"prompt"_s << u"refusal"_s << refused;
    QTest::newRow("leave-page confirmation, the robot refuses the client") << u"leavePage"_s << u"refusal"_s << refused;
    QTest::newRow("file chooser, the robot refuses the client") << u"fileChooser"_s << u"refusal"_s << refused;
    QTest::newRow("alert, a second renderer crash") << u"alert"_s << u"crash"_s
                                                   << u"The robot's page crashed again and was closed: crashed"_s;
    // The engine holds the navigation (and its failure) until the dialog's
    // call has returned: the user answers it here, and the page then leaves.
    QTest::newRow("alert, a load error") << u"alert"_s << u"loadError"_s << u"Robot connection interrupted: ["_s;
    QTest::newRow("alert, the window back with a leave pending") << u"alert"_s << u"restored"_s << refused;
    QTest::newRow("alert, Back to List") << u"alert"_s << u"backToList"_s << QString();
    QTest::newRow("file chooser, Back to List") << u"fileChooser"_s << u"backToList"_s << QString();
    QTest::newRow("alert, Back to List from the keyboard") << u"alert"_s << u"keyboard"_s << QString();
    QTest::newRow("prompt, Back to List from the keyboard") << u"prompt"_s << u"keyboard"_s << QString();
}

// Whatever makes the page leave while one of its dialogs is open: the dialog
// is closed first, the page leaves once the dialog has returned, and nothing
// of the page is used after it is gone (the sanitizer suite runs this too).
void TestWebViewDialogs::leaveClosesTheOpenDialogFirst()
{
    QFETCH(QString, kind);
    QFETCH(QString, trigger);
    QFETCH(QString, bar);
    WebViewTimings timings;
    timings.errorWindowMs = 500;
    timings.rendererPingMs = 300;
    QVERIFY(prepare());
    QString id;
    WebViewPage *page = openDialogs(&id, timings);
    QVERIFY(page);
    QPointer<WebViewPage> guarded(page);
    QSignalSpy closed(page, &Page::closed);
    const QString kindLogged = kind == u"leavePage" ? u"beforeunload"_s
                             : kind == u"fileChooser" ? u"file chooser"_s
                                                      : kind;
    if (trigger == u"crash") {
        // The first crash reloads the page.
        const int loads = logged(u"页面加载完成: "_s);
        crashRenderer(page, SIGSEGV);
        WAIT_COMPARE(logged(u"页面加载完成: "_s), loads + 1, loadWait);
    }

    // The trigger comes while the dialog waits for the user.
    int step = 0;
    QElapsedTimer sinceTrigger;
    const quint16 nothing = FreePort::tcp();
    QTimer poll;
    QStringList failed;  // what went wrong inside the dialog's loop
    const auto check = [&failed](bool ok, const char *what) {
        if (!ok)
            failed.append(QString::fromLatin1(what));
    };
    whileShown(poll, [&](QWidget *dialog) -> bool {
        if (trigger == u"refusal") {
            check(m_broker->publish(rejected, {id.toLatin1()}), "published the refusal");
            return true;
        }
        if (trigger == u"crash") {
            crashRenderer(page, SIGSEGV);
            return true;
        }
        if (trigger == u"loadError") {
            if (step++ == 0) {
                page->webPage()->load(QUrl(u"http://127.0.0.1:%1/"_s.arg(nothing)));
                sinceTrigger.start();
                return false;
            }
            if (sinceTrigger.elapsed() < 1500)
                return false;
            // Nothing went meanwhile; the user answers.
            check(page->isMounted() && closed.count() == 0, "the page stayed while its dialog was open");
            dialog->findChild<QPushButton *>(u"confirmButton"_s)->click();
            return true;
        }
        if (trigger == u"backToList") {
            button(page, u"backToListButton"_s)->click();
            return true;
        }
        if (trigger == u"keyboard") {
            // The keyboard is in the dialog, as it is once the window has it.
            QWidget *focus = QApplication::focusWidget();
            if (!focus || !dialog->isAncestorOf(focus)) {
                m_frame->activateWindow();
                return false;
            }
            QTest::keyClick(focus, Qt::Key_Home, Qt::AltModifier);
            return true;
        }
        // "restored": away, refused meanwhile, back.
        switch (step) {
        case 0:
            m_frame->showMinimized();
            ++step;
            return false;
        case 1:
            if (page->isAppActive())
                return false;
            check(m_broker->publish(rejected, {id.toLatin1()}), "published the refusal");
            ++step;
            return false;
        case 2:
            if (!page->hasPendingPop())
                return false;
            // Still open, with its dialog, while the window is away.
            check(dialog->isVisibleTo(m_frame), "the dialog stayed while the window was away");
            check(closed.count() == 0, "the page stayed while the window was away");
            m_frame->showNormal();
            return true;
        }
        return true;
    });
    openDialog(page, kind);
    WAIT_COMPARE(closed.count(), 1, loadWait);
    poll.stop();
    QCOMPARE(failed, QStringList());
    QCOMPARE(logged(u"页面对话框已由程序关闭: "_s + kindLogged), trigger == u"loadError" ? 0 : 1);
    if (trigger == u"crash")
        QCOMPARE(logged(u"页面对话框打开期间渲染进程已结束，关闭对话框"_s, u"warning"_s), 1);
    QCOMPARE(m_frame->pageStack()->top(), m_home);
    QVERIFY(!shownDialog());
    if (bar.isEmpty())
        QVERIFY(!m_frame->snackBars()->isShowing());
    else
        QVERIFY2(m_frame->snackBars()->currentText().startsWith(bar), qPrintable(m_frame->snackBars()->currentText()));
    // The page is deleted once the dialog's call has returned, and nothing
    // of it is touched after that.
    WAIT_VERIFY(!guarded, loadWait);
    pause(300);
    QCOMPARE(logged(u"离开连接页面"_s), 1);
}

void TestWebViewDialogs::dialogsClosedByTheProgramAnswerCancel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("answer");  // what the page's call returned, as it reports it
    QTest::newRow("alert") << u"alert"_s << u"closed"_s;
    QTest::newRow("confirm: cancelled") << u"confirm"_s << u"false"_s;
    QTest::newRow("prompt: no text") << u"prompt"_s << u"null"_s;
}

// Refresh while a dialog is open: the dialog is closed as if cancelled,
// then the page reloads.
void TestWebViewDialogs::dialogsClosedByTheProgramAnswerCancel()
{
    QFETCH(QString, kind);
    QFETCH(QString, answer);
    QVERIFY(prepare());
    QString id;
    WebViewPage *page = openDialogs(&id);
    QVERIFY(page);
    const int loads = logged(u"页面加载完成: "_s);
    QTimer poll;
    whileShown(poll, [&](QWidget *dialog) {
        // The prompt's field holds text the user typed: it is not sent.
        if (auto *field = dialog->findChild<QLineEdit *>(u"promptField"_s))
            field->setText(u"typed"_s);
        button(page, u"refreshButton"_s)->click();
        return true;
    });
    openDialog(page, kind);
    WAIT_COMPARE(answers(kind), QStringList{answer}, loadWait);
    WAIT_COMPARE(logged(u"页面加载完成: "_s), loads + 1, loadWait);
    QCOMPARE(logged(u"页面对话框已由程序关闭: "_s + kind), 1);
    QVERIFY(page->isMounted());
    QVERIFY(!page->dialogs()->isOpen());
}

// The program's own window: its close is not blocked by a page dialog (the
// dialog belongs to the page, not to a window of its own that holds the
// others), and the program's end then takes the page down without touching
// what is gone.
void TestWebViewDialogs::windowCloseWorksWhileADialogIsOpen()
{
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs an X display (run under xvfb-run)");
    QVERIFY(prepare());
    LoopbackRobots robots;
    auto root = std::make_unique<MainWindow>(AppLocale{u"en"_s, std::nullopt, u"US"_s}, robots.collaborators());
    root->resize(1024, 700);
    root->show();
    QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    // The robot list in place of the start-up screen, then a robot's page.
    WAIT_VERIFY(qobject_cast<HomeScreen *>(shownPage(root->pageStack())), loadWait);
    const QString url = address(u"/hostile/dialogs?lang=en"_s);
    auto *page = new WebViewPage(url, u"7.6.0"_s, WebViewTimings(),
                                 ConnectionPresence::start(MqttManager::factory(m_broker->port()), url));
    root->pageStack()->push(page);
    WAIT_VERIFY(page->isPageLoaded(), loadWait);

    int step = 0;
    bool asked = false;
    bool closedWhileOpen = false;
    QTimer poll;
    whileShown(poll, root.get(), [&](QWidget *dialog) {
        if (step == 0) {
            asked = closeAsTheWindowManagerDoes(root.get());
            ++step;
            return !asked;
        }
        if (root->isVisible())
            return false;
        closedWhileOpen = dialog->isVisibleTo(root.get());
        // The program quits now: its event loops end, the dialog's among
        // them, as if the dialog had been cancelled. (Ending them here would
        // end the test's own as well.)
        qobject_cast<QDialog *>(dialog)->reject();
        return true;
    });
    QCOMPARE(evaluate(page, u"ask('alert')"_s).toBool(), true);
    WAIT_COMPARE(answers(u"alert"_s), QStringList{u"closed"_s}, loadWait);
    QVERIFY(asked && closedWhileOpen);
    // What the program does after its event loop: the root goes, and with
    // it the window the poll looks into.
    poll.stop();
    root.reset();
    pause(300);
    QCOMPARE(logged(u"离开连接页面"_s), 1);
}

// A page that calls alert() in a loop: Back to List at the first dialog
// leaves, and no further dialog is shown.
void TestWebViewDialogs::dialogLoopIsLeftAtTheFirstDialog()
{
    QVERIFY(prepare());
    QString id;
    WebViewPage *page = openDialogs(&id);
    QVERIFY(page);
    QSignalSpy closed(page, &Page::closed);
    QStringList texts;
    QTimer poll;
    whileShown(poll, [&](QWidget *dialog) {
        texts.append(dialog->findChild<QLabel *>(u"pageDialogText"_s)->text());
        button(page, u"backToListButton"_s)->click();
        return true;
    });
    QCOMPARE(evaluate(page, u"loop(50)"_s).toBool(), true);
    WAIT_COMPARE(closed.count(), 1, loadWait);
    pause(500);
    QCOMPARE(texts, QStringList{u"Alarm 1 of 50"_s});
    QVERIFY(!shownDialog());
    QCOMPARE(m_frame->pageStack()->top(), m_home);
    QCOMPARE(logged(u"页面对话框已由程序关闭: alert"_s), 1);
}

void TestWebViewDialogs::repeatedDialogsOfferToStop_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("offer");
    QTest::newRow("English") << u"en"_s << u"Don't show more dialogs from this page"_s;
    QTest::newRow("Chinese") << u"zh"_s << u"不再显示此页面的对话框"_s;
}

// From the third dialog within a few seconds on, the dialog offers to show
// no more from this page; taken, it holds (also after a reload) until the
// page is left.
void TestWebViewDialogs::repeatedDialogsOfferToStop()
{
    QFETCH(QString, language);
    QFETCH(QString, offer);
    QVERIFY(prepare());
    S::load(AppLocale{language, std::nullopt, language == u"zh" ? u"CN"_s : u"US"_s});
    const auto english = qScopeGuard([] { S::load(AppLocale{u"en"_s, std::nullopt, u"US"_s}); });
    QString id;
    WebViewPage *page = openDialogs(&id);
    QVERIFY(page);
    QList<bool> offered;
    QString offerText;
    QTimer poll;
    whileShown(poll, [&](QWidget *dialog) {
        auto *box = dialog->findChild<QCheckBox *>(u"suppressDialogs"_s);
        offered.append(box != nullptr);
        if (box) {
            offerText = box->text();
            box->setChecked(true);
        }
        dialog->findChild<QPushButton *>(u"confirmButton"_s)->click();
        return false;
    });
    QCOMPARE(evaluate(page, u"loop(50)"_s).toBool(), true);
    // All 50 calls returned; three were shown.
    WAIT_COMPARE(answers(u"loop"_s), QStringList{u"50"_s}, loadWait);
    QCOMPARE(offered, (QList<bool>{false, false, true}));
    QCOMPARE(offerText, offer);
    QCOMPARE(logged(u"用户选择不再显示此页面的对话框"_s), 1);
    QCOMPARE(logged(u"已按用户的选择不再显示此页面的对话框: alert"_s, u"warning"_s), 1);

    // After a reload: still none shown; a confirm is answered "cancel".
    button(page, u"refreshButton"_s)->click();
    WAIT_COMPARE(logged(u"页面加载完成: "_s), 2, loadWait);
    QCOMPARE(evaluate(page, u"ask('confirm')"_s).toBool(), true);
    WAIT_COMPARE(answers(u"confirm"_s), QStringList{u"false"_s}, loadWait);
    QCOMPARE(offered.size(), 3);

    // A new connection page shows them again.
    button(page, u"backToListButton"_s)->click();
    QString second;
    page = openDialogs(&second);
    QVERIFY(page);
    QCOMPARE(evaluate(page, u"ask('alert')"_s).toBool(), true);
    WAIT_COMPARE(answers(u"alert"_s), QStringList{u"closed"_s}, loadWait);
    QCOMPARE(offered, (QList<bool>{false, false, true, false}));
}

KESTROVA_GUI_TEST_MAIN(TestWebViewDialogs)
#include "tst_webview_dialogs.moc"
