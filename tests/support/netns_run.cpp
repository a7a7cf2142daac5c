#include "support/netns_run.h"

#include <QFile>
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

} // namespace NetnsRun
