// The robot's health on the connection page's title bar, measured on
// loopback (a robot of the benchmark answering the discovery probe on
// 127.0.0.1 with a port of its own, the monitor with the program's timings,
// the banner in a shown window):
//   - from the robot going silent to the "not answering" banner painted,
//     10 rounds: median and maximum, beside the floor the rules set
//     ((silentMisses - 1) * probePeriod + answerWait after the last answer,
//     one period more at worst);
//   - from the robot's first answer again to the "answering again" banner
//     painted (its Reload clears it), beside the probe period;
//   - the CPU the monitor takes while a page is open, over 60 s, beside the
//     same event loop without it.
// Figures only; nothing is asserted. Needs a display (or offscreen).
#include "core/connection/connection_health.h"
#include "core/connection/robot_health_monitor.h"
#include "gui/pages/webview/robot_health_banner.h"
#include "support/bench_report.h"
#include "support/free_port.h"
#include "support/web_view_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

class Robot : public QObject
{
public:
    explicit Robot(quint16 port)
    {
        m_socket.bind(QHostAddress::LocalHost, port);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram probe = m_socket.receiveDatagram();
                if (answering)
                    m_socket.writeDatagram(R"({"name":"Bench","version":"7.6.0","status":"occupied"})",
                                           probe.senderAddress(), quint16(probe.senderPort()));
            }
        });
    }
    bool answering = true;

private:
    QUdpSocket m_socket;
};

// Counts the banner's paints.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

QString ms(double value)
{
    return QString::number(value, 'f', 0) + u" ms"_s;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const quint16 port = FreePort::udp();
    Robot robot(port);
    const HealthTimings timings;
    auto *monitor = new RobotHealthMonitor(QHostAddress::LocalHost, u"Bench"_s,
                                           RobotProbe::Options{QHostAddress::LocalHost, port}, timings);
    ConnectionHealth health(monitor, nullptr);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *banner = new RobotHealthBanner(&window);
    banner->setRobotName(u"Bench"_s);
    layout->addWidget(banner);
    layout->addStretch();
    window.resize(900, 120);
    window.show();
    PaintCounter counter;
    banner->installEventFilter(&counter);
    QObject::connect(&health, &ConnectionHealth::noticeChanged, banner, &RobotHealthBanner::setNotice);

    health.start();
    Bench::waitUntil([&] { return monitor->state() == RobotHealth::State::answering; }, 5000);
    Bench::runFor(int(timings.probePeriod.count()));

    const int rounds = 10;
    QList<double> toShown;
    QList<double> toCleared;
    for (int round = 0; round < rounds; ++round) {
        // Silence starts right after an answer, as a robot switched off
        // between two probes.
        Bench::waitUntil([&] { return monitor->state() == RobotHealth::State::answering; }, 5000);
        const int before = counter.paints;
        QElapsedTimer clock;
        robot.answering = false;
        clock.start();
        Bench::waitUntil(
            [&] { return banner->notice().kind == HealthNotice::Kind::notAnswering && counter.paints > before; },
            20000);
        toShown.append(double(clock.elapsed()));

        const int shownPaints = counter.paints;
        robot.answering = true;
        clock.restart();
        Bench::waitUntil(
            [&] { return banner->notice().kind == HealthNotice::Kind::answeringAgain && counter.paints > shownPaints; },
            20000);
        toCleared.append(double(clock.elapsed()));
        health.pageReloaded();
        // A random phase against the probe period for the next round.
        Bench::runFor(300 + 170 * round);
    }
    const double floor = double(((RobotHealth::silentMisses - 1) * timings.probePeriod + timings.answerWait).count());
    const double ceiling = floor + double(timings.probePeriod.count());
    Bench::print(u"silence to banner painted (%1 rounds): median %2, max %3; the rules' floor %4, ceiling %5 "
                 "(median / floor %6)"_s.arg(rounds)
                     .arg(ms(Bench::median(toShown)), ms(*std::max_element(toShown.cbegin(), toShown.cend())),
                          ms(floor), ms(ceiling), QString::number(Bench::median(toShown) / floor, 'f', 2)));
    Bench::print(u"first answer to banner cleared (%1 rounds): median %2, max %3; the probe period %4"_s.arg(rounds)
                     .arg(ms(Bench::median(toCleared)), ms(*std::max_element(toCleared.cbegin(), toCleared.cend())),
                          ms(double(timings.probePeriod.count()))));

    // CPU: the same event loop and window, with and without the monitor.
    const int spanMs = 60000;
    health.stop();
    double cpu = Bench::processCpuSeconds();
    Bench::runFor(spanMs);
    const double idle = Bench::processCpuSeconds() - cpu;
    health.start();
    cpu = Bench::processCpuSeconds();
    Bench::runFor(spanMs);
    const double watching = Bench::processCpuSeconds() - cpu;
    health.stop();
    const double share = (watching - idle) / (spanMs / 1000.0) * 100.0;
    Bench::print(u"CPU over %1 s: %2 ms with the monitor, %3 ms without (the reference); the monitor's share "
                 "%4 % of a core"_s.arg(spanMs / 1000)
                     .arg(QString::number(watching * 1000, 'f', 1), QString::number(idle * 1000, 'f', 1),
                          QString::number(std::max(0.0, share), 'f', 4)));
    return 0;
}
