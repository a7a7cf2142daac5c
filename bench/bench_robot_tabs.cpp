// Several robots open in tabs, as the program is wired, against bare
// QWebEngineViews on the same pages in the same run.
//
// Run by hand (not part of CTest), from the source folder, with a display:
//
//     cmake --build build --target bench_robot_tabs
//     QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a ./build/bench/bench_robot_tabs --rounds 5
//
// Eight simulated robots' web interfaces (robot-sim's test pages, two frames
// of two origins each) are served in-process on loopback, one port each, so
// that each is a robot of its own. Prints:
//  - resident memory of this process and all its engine helper processes
//    with 1, 4 and 8 robots open in tabs, and with as many bare views (one
//    QWebEngineView per page, the engine's default profile, in a
//    QStackedWidget), each beside the frame with no page at all; per robot
//    the growth over that baseline divided by the robots, and the ratio
//    tabs / bare (goal <= 1.1);
//  - switching tabs with 8 open: from Ctrl+Tab pressed to the first paint of
//    the newly shown robot's web view, against showing another bare view of
//    a QStackedWidget to its first paint (goal <= 50 ms);
//  - opening a second robot while one is open against opening the first,
//    openConnectionPage() to its load stop, --rounds pairs (goal <= 1.1);
//  - quitting with 8 robots open, each connected to a real broker of its
//    own (Debian's mosquitto, one per robot, each robot on a loopback
//    address of its own), as the program quits (its window's root goes,
//    then the channels' last messages leave): from the start of the quit
//    to every broker having logged its client's DISCONNECT, against the
//    same with 1 robot open (goal <= 3 s), --rounds each.
// In the other parts the presence channel of each robot finds no broker on
// loopback and is refused at once, as a robot without one.

#include "core/device/network_interfaces.h"
#include "core/presence/mqtt_client_host.h"
#include "core/presence/mqtt_manager.h"
#include "gui/app_frame.h"
#include "gui/pages/tabs/robot_tabs.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/pages/webview/webview_pages.h"
#include "gui/program_wiring.h"
#include "gui/widgets/page_stack.h"
#include "mosquitto_broker.h"
#include "support/engine_memory.h"
#include "support/test_main.h"
#include "support/web_view_timing.h"
#include "web_interface.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTest>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
constexpr int robotCount = 8;

// Tells when a widget is first painted after arm().
class PaintWatch : public QObject
{
public:
    void arm(QWidget *widget)
    {
        m_painted = false;
        if (m_widget)
            m_widget->removeEventFilter(this);
        m_widget = widget;
        widget->installEventFilter(this);
    }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    bool m_painted = false;
};

qint64 totalKiB(const Memory &memory)
{
    return memory.ownKiB + memory.helpersKiB;
}

// Samples memory once it has settled: the median of three samples half a
// second apart, of the total and of this process alone.
Memory settledMemory()
{
    QList<qint64> totals, own;
    for (int i = 0; i < 3; ++i) {
        Bench::runFor(500);
        const Memory memory = sampleMemory();
        totals << totalKiB(memory);
        own << memory.ownKiB;
    }
    const qint64 ownKiB = Bench::median(own);
    return Memory{ownKiB, Bench::median(totals) - ownKiB};
}
} // namespace

class TabsBench
{
public:
    explicit TabsBench(const QStringList &addresses, const PresenceFactory &presence = MqttManager::factory())
        : m_addresses(addresses)
        , m_frame(std::make_unique<AppFrame>())
    {
        m_frame->resize(1280, 760);
        m_frame->show();
        ProgramCollaborators collaborators;
        collaborators.connectionPages = webViewPages();
        collaborators.presence = presence;
        // The list's discovery probes nothing: no interface to broadcast on,
        // and the robots' health probes stay on loopback.
        collaborators.discovery.interfaces = &NetworkInterfaces::none;
        collaborators.discovery.bindAddress = QHostAddress::LocalHost;
        m_wiring = std::make_unique<ProgramWiring>(m_frame->pageStack(), collaborators);
        m_wiring->showHomeScreen();
        QTest::qWaitForWindowExposed(m_frame.get());
    }

    // The presence channel of robot `i`, once its page is open.
    MqttManager *presence(int i) const
    {
        auto *page = qobject_cast<WebViewPage *>(m_wiring->robotPage(OpenRobots::keyOf(m_addresses.at(i))));
        return page ? page->mqttManager() : nullptr;
    }

    // As the program departs: the window's root goes (each open page tells
    // its robot "Exited" and closes its channel), then the channels' last
    // messages leave.
    void depart()
    {
        m_frame.reset();
        MqttClientHost::drain();
    }

    // Opens robot `i` and waits for its load stop; the time in ms, -1 when
    // it did not load.
    qint64 open(int i)
    {
        QElapsedTimer timer;
        timer.start();
        m_wiring->openConnectionPage(m_addresses.at(i), u"7.6.0"_s, u"Robot %1"_s.arg(i + 1));
        auto *page = qobject_cast<WebViewPage *>(m_wiring->robotPage(OpenRobots::keyOf(m_addresses.at(i))));
        if (!page)
            return -1;
        bool done = false;
        QObject::connect(page->webPage(), &RobotWebPage::pageLoadStopped, page, [&done] { done = true; });
        return Bench::waitUntil([&] { return done; }) ? timer.elapsed() : -1;
    }

    void closeAll()
    {
        for (const QString &key : m_wiring->tabs()->robotKeys()) {
            if (Page *page = m_wiring->robotPage(key))
                page->leave();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MqttClientHost::drain();
        Bench::settle();
        Bench::settle();
    }

    // Ctrl+Tab pressed to the next robot's view painted, from a robot tab
    // that has one after it.
    qint64 switchMs(PaintWatch &watch)
    {
        if (!m_frame->isActiveWindow()) {
            m_frame->activateWindow();
            QTest::qWaitForWindowActive(m_frame.get());
        }
        RobotTabs *tabs = m_wiring->tabs();
        const QStringList keys = tabs->robotKeys();
        int from = int(keys.indexOf(tabs->currentKey()));
        if (from < 0 || from + 1 >= keys.size()) {
            tabs->showRobot(keys.first());
            Bench::runFor(300);
            from = 0;
        }
        const QString next = keys.at(from + 1);
        auto *page = qobject_cast<WebViewPage *>(m_wiring->robotPage(next));
        QWidget *target = page->webView()->focusProxy() ? page->webView()->focusProxy() : page->webView();
        watch.arm(target);
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : tabs;
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
        if (tabs->currentKey() != next)
            return -1;
        return Bench::waitUntil([&] { return watch.painted(); }, 5000) ? timer.elapsed() : -1;
    }

    RobotTabs *tabs() const { return m_wiring->tabs(); }

private:
    const QStringList m_addresses;
    std::unique_ptr<AppFrame> m_frame;
    std::unique_ptr<ProgramWiring> m_wiring;
};

// Robots on loopback addresses of their own (127.0.0.11 …), each with its
// own presence broker; the program's presence channels reach each robot's.
class RobotsWithBrokers
{
public:
    bool start(int count, QString *error)
    {
        for (int i = 0; i < count; ++i) {
            const QString host = u"127.0.0.%1"_s.arg(11 + i);
            auto robot = std::make_unique<WebInterface>();
            if (!robot->listen(QHostAddress(host), 0, 0, error))
                return false;
            auto broker = std::make_unique<MosquittoBroker>();
            if (!broker->start(0, error))
                return false;
            m_ports.insert(host, broker->webSocketPort());
            m_addresses << u"%1:%2"_s.arg(host).arg(robot->port());
            m_robots.push_back(std::move(robot));
            m_brokers.push_back(std::move(broker));
        }
        return true;
    }
    const QStringList &addresses() const { return m_addresses; }
    PresenceFactory presence() const
    {
        return [ports = m_ports](const QString &host, const QString &clientId, QObject *parent) {
            return new MqttManager(host, clientId, ports.value(host), parent);
        };
    }
    // Whether robot `i`'s broker has logged `text` about client `id`.
    bool logged(int i, const QString &id, const QString &text) const
    {
        const QString line = u"Client "_s + id + text;
        const QStringList lines = m_brokers.at(i)->logLines();
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.contains(line); });
    }

private:
    std::vector<std::unique_ptr<WebInterface>> m_robots;
    std::vector<std::unique_ptr<MosquittoBroker>> m_brokers;
    QHash<QString, quint16> m_ports;
    QStringList m_addresses;
};

struct Departure
{
    qint64 departedMs = -1;  // the quit's start to the channels' last messages gone (drain() returned)
    qint64 closedMs = -1;    // … to every broker having logged its client's DISCONNECT
    int unclean = 0;         // brokers that saw the connection end without one (their will published)
};

// Opens `count` robots, waits until each channel is connected, and quits.
Departure departWith(RobotsWithBrokers &robots, int count)
{
    Departure result;
    TabsBench tabs(robots.addresses(), robots.presence());
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        if (tabs.open(i) < 0
            || !Bench::waitUntil([&] { return tabs.presence(i) && tabs.presence(i)->isConnected(); }, 15000))
            return result;
        ids << tabs.presence(i)->clientId;
    }
    QElapsedTimer timer;
    timer.start();
    tabs.depart();
    result.departedMs = timer.elapsed();
    const auto allClosed = [&] {
        for (int i = 0; i < count; ++i) {
            if (!robots.logged(i, ids.at(i), u" disconnected."_s) && !robots.logged(i, ids.at(i), u" closed its connection"_s))
                return false;
        }
        return true;
    };
    if (Bench::waitUntil(allClosed, 10000))
        result.closedMs = timer.elapsed();
    for (int i = 0; i < count; ++i)
        result.unclean += robots.logged(i, ids.at(i), u" closed its connection"_s);
    Bench::settle();
    return result;
}

// The reference: bare views of the same pages, in a stacked widget.
class BareViews
{
public:
    explicit BareViews(const QStringList &urls)
        : m_urls(urls)
    {
        m_stack.resize(1280, 704);
        m_stack.show();
    }
    ~BareViews() { clear(); }

    bool open(int count)
    {
        int loaded = 0;
        for (int i = 0; i < count; ++i) {
            auto *view = new QWebEngineView;
            QObject::connect(view, &QWebEngineView::loadFinished, view, [&loaded](bool ok) { loaded += ok; });
            m_stack.addWidget(view);
            m_stack.setCurrentWidget(view);
            view->load(QUrl(m_urls.at(i)));
        }
        return Bench::waitUntil([&] { return loaded >= count; });
    }
    qint64 switchMs(PaintWatch &watch)
    {
        const int next = (m_stack.currentIndex() + 1) % m_stack.count();
        auto *view = static_cast<QWebEngineView *>(m_stack.widget(next));
        watch.arm(view->focusProxy() ? view->focusProxy() : view);
        QElapsedTimer timer;
        timer.start();
        m_stack.setCurrentIndex(next);
        return Bench::waitUntil([&] { return watch.painted(); }, 5000) ? timer.elapsed() : -1;
    }
    void clear()
    {
        while (m_stack.count() > 0) {
            QWidget *view = m_stack.widget(0);
            m_stack.removeWidget(view);
            delete view;
        }
        Bench::settle();
        Bench::settle();
    }

private:
    const QStringList m_urls;
    QStackedWidget m_stack;
};

int main(int argc, char *argv[])
{
    TestSupport::setUpTemporaryHome();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption roundsOption(u"rounds"_s, u"Timed runs of each kind."_s, u"n"_s, u"5"_s);
    parser.addOption(roundsOption);
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());

    std::vector<std::unique_ptr<WebInterface>> robots;
    QStringList addresses, urls;
    for (int i = 0; i < robotCount; ++i) {
        auto robot = std::make_unique<WebInterface>();
        QString error;
        if (!robot->listen(QHostAddress::LocalHost, 0, 0, &error)) {
            std::fprintf(stderr, "bench_robot_tabs: %s\n", qPrintable(error));
            return 1;
        }
        addresses << u"127.0.0.1:%1"_s.arg(robot->port());
        urls << u"http://127.0.0.1:%1?lang=en"_s.arg(robot->port());
        robots.push_back(std::move(robot));
    }

    TabsBench tabs(addresses);
    BareViews bare(urls);
    // Warm-up, untimed: the engine, its shared context and a renderer.
    bare.open(1);
    bare.clear();
    tabs.open(0);
    tabs.closeAll();

    // Memory.
    std::printf("resident memory, this process + engine helpers (settled, median of 3 samples):\n");
    // Each kind against the frame without a page measured just before it,
    // this process (the browser side and our widgets) apart from the
    // engine's helper processes (renderers, GPU, utilities).
    std::printf("  frame with the list, no page: %lld MiB\n", static_cast<long long>(totalKiB(settledMemory()) / 1024));
    const auto perPage = [](const Memory &with, const Memory &without, int count) {
        return std::pair{double(with.ownKiB - without.ownKiB) / count / 1024.0,
                         double(with.helpersKiB - without.helpersKiB) / count / 1024.0};
    };
    for (const int count : {1, 4, 8}) {
        const Memory tabsBaseline = settledMemory();
        for (int i = 0; i < count; ++i) {
            if (tabs.open(i) < 0) {
                std::fprintf(stderr, "bench_robot_tabs: robot %d did not load\n", i + 1);
                return 1;
            }
        }
        const Memory withTabs = settledMemory();
        tabs.closeAll();
        const Memory bareBaseline = settledMemory();
        if (!bare.open(count)) {
            std::fprintf(stderr, "bench_robot_tabs: a bare view did not load\n");
            return 1;
        }
        const Memory withBare = settledMemory();
        bare.clear();
        const auto [tabOwn, tabHelpers] = perPage(withTabs, tabsBaseline, count);
        const auto [bareOwn, bareHelpers] = perPage(withBare, bareBaseline, count);
        const double perTab = tabOwn + tabHelpers;
        const double perBare = bareOwn + bareHelpers;
        std::printf("  %d open: tabs %lld MiB (%.1f MiB a robot: %.1f this process, %.1f helpers), bare views %lld "
                    "MiB (%.1f MiB a view: %.1f, %.1f); per robot tabs / bare %.2f (goal <= 1.1)\n",
                    count, static_cast<long long>(totalKiB(withTabs) / 1024), perTab, tabOwn, tabHelpers,
                    static_cast<long long>(totalKiB(withBare) / 1024), perBare, bareOwn, bareHelpers,
                    perBare > 0 ? perTab / perBare : 0.0);
    }

    // Switching with eight open.
    for (int i = 0; i < robotCount; ++i)
        tabs.open(i);
    bare.open(robotCount);
    Bench::settle();
    PaintWatch watch;
    QList<qint64> tabSwitches, bareSwitches;
    for (int i = 0; i < rounds * 4; ++i) {
        const qint64 t = tabs.switchMs(watch);
        Bench::runFor(200);
        const qint64 b = bare.switchMs(watch);
        Bench::runFor(200);
        if (t >= 0)
            tabSwitches << t;
        if (b >= 0)
            bareSwitches << b;
    }
    std::printf("\nswitching with %d open, key to painted: tabs median %lld ms (max %lld, %lld switches); bare "
                "stacked views median %lld ms (max %lld) (goal <= 50 ms)\n",
                robotCount, static_cast<long long>(Bench::median(tabSwitches)),
                static_cast<long long>(tabSwitches.isEmpty() ? -1 : *std::max_element(tabSwitches.cbegin(), tabSwitches.cend())),
                static_cast<long long>(tabSwitches.size()), static_cast<long long>(Bench::median(bareSwitches)),
                static_cast<long long>(bareSwitches.isEmpty() ? -1 : *std::max_element(bareSwitches.cbegin(), bareSwitches.cend())));
    tabs.closeAll();
    bare.clear();

    // The second robot against the first.
    QList<qint64> firsts, seconds;
    for (int i = 0; i < rounds; ++i) {
        const qint64 first = tabs.open(2 * (i % 4));
        const qint64 second = tabs.open(2 * (i % 4) + 1);
        tabs.closeAll();
        if (first < 0 || second < 0) {
            std::fprintf(stderr, "bench_robot_tabs: a robot did not load\n");
            return 1;
        }
        std::printf("round %d: first %lld ms, second %lld ms\n", i + 1, static_cast<long long>(first),
                    static_cast<long long>(second));
        firsts << first;
        seconds << second;
    }
    const qint64 f = Bench::median(firsts), s = Bench::median(seconds);
    std::printf("open to load stop, median of %d: first robot %lld ms, second while one is open %lld ms, "
                "ratio %.2f (goal <= 1.1)\n",
                rounds, static_cast<long long>(f), static_cast<long long>(s), f > 0 ? double(s) / double(f) : 0.0);

    // Quitting with robots connected to real brokers.
    {
        RobotsWithBrokers withBrokers;
        QString error;
        if (!withBrokers.start(robotCount, &error)) {
            std::fprintf(stderr, "bench_robot_tabs: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("\nquitting, each robot connected to a broker of its own:\n");
        for (const int count : {1, robotCount}) {
            QList<qint64> departed, closed;
            int unclean = 0;
            for (int i = 0; i < rounds; ++i) {
                const Departure d = departWith(withBrokers, count);
                if (d.closedMs < 0) {
                    std::fprintf(stderr, "bench_robot_tabs: a channel did not open or close\n");
                    return 1;
                }
                departed << d.departedMs;
                closed << d.closedMs;
                unclean += d.unclean;
                std::printf("  %d open, round %d: last messages gone %lld ms, every channel closed at its broker "
                            "%lld ms\n",
                            count, i + 1, static_cast<long long>(d.departedMs), static_cast<long long>(d.closedMs));
            }
            std::printf("  %d open, median of %d: last messages gone %lld ms, every channel closed %lld ms (max %lld); "
                        "connections ended without DISCONNECT: %d%s\n",
                        count, rounds, static_cast<long long>(Bench::median(departed)),
                        static_cast<long long>(Bench::median(closed)),
                        static_cast<long long>(*std::max_element(closed.cbegin(), closed.cend())), unclean,
                        count == robotCount ? " (goal <= 3000 ms)" : "");
        }
    }
    TestSupport::tearDownTemporaryHome();
    return 0;
}
