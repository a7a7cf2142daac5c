#include "support/netns_run.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QStringList addressList(const char *variable)
{
    return qEnvironmentVariable(variable).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

namespace NetnsRun {

QString whyNot()
{
    const QString skip = qEnvironmentVariable("KESTROVA_NETNS_SKIP");
    if (!skip.isEmpty())
        return u"no network namespaces: "_s + skip;
    if (robotsNamespace().isEmpty())
        return u"run this test through scripts/netns.sh (ctest does): discovery broadcasts only inside "
               "network namespaces"_s;
    return {};
}

QString robotsNamespace()
{
    return qEnvironmentVariable("KESTROVA_NETNS_ROBOTS");
}

QStringList robotAddresses()
{
    // The file holds the list however long; the variable only a short one.
    QFile file(qEnvironmentVariable("KESTROVA_NETNS_ROBOT_ADDRESSES_FILE"));
    if (!file.fileName().isEmpty() && file.open(QIODevice::ReadOnly))
        return QString::fromLatin1(file.readAll()).split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    return addressList("KESTROVA_NETNS_ROBOT_ADDRESSES");
}

QStringList clientAddresses()
{
    return addressList("KESTROVA_NETNS_CLIENT_ADDRESSES");
}

QString routerNamespace()
{
    return qEnvironmentVariable("KESTROVA_NETNS_ROUTER");
}

QStringList linkRobotAddresses()
{
    return addressList("KESTROVA_NETNS_LINK_ROBOT_ADDRESSES");
}

QString ip(const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"ip"_s, arguments);
    const bool done = process.waitForFinished(10000) && process.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromLocal8Bit(process.readAll());
}

QString robotsLink()
{
    const QString links = ip({u"-n"_s, robotsNamespace(), u"-o"_s, u"link"_s, u"show"_s, u"type"_s, u"veth"_s});
    return links.section(u": "_s, 1, 1).section(u'@', 0, 0);
}

bool setRobotsLink(bool up)
{
    const QString link = robotsLink();
    bool ok = false;
    if (!link.isEmpty())
        ip({u"-n"_s, robotsNamespace(), u"link"_s, u"set"_s, u"dev"_s, link, up ? u"up"_s : u"down"_s}, &ok);
    return ok;
}

} // namespace NetnsRun
