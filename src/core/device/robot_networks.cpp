#include "core/device/robot_networks.h"

#include "core/device/ipv4_text.h"

using namespace Qt::StringLiterals;

// Makes networks; the only writer of RobotNetwork's fields.
struct RobotNetworkParser
{
    static RobotNetwork make(RobotNetwork::Form form, quint32 first, quint32 last, int prefixLength = -1)
    {
        RobotNetwork network;
        network.m_form = form;
        network.m_first = first;
        network.m_last = last;
        network.m_prefixLength = prefixLength;
        return network;
    }
};

QString RobotNetwork::text() const
{
    switch (m_form) {
    case Form::cidr:
        return Ipv4Text::text(m_first) + u'/' + QString::number(m_prefixLength);
    case Form::range:
        return Ipv4Text::text(m_first) + u'-' + Ipv4Text::text(m_last);
    case Form::single:
        break;
    }
    return Ipv4Text::text(m_first);
}

quint32 RobotNetwork::firstProbed() const
{
    return m_form == Form::cidr && m_prefixLength <= 30 ? m_first + 1 : m_first;
}

quint32 RobotNetwork::lastProbed() const
{
    return m_form == Form::cidr && m_prefixLength <= 30 ? m_last - 1 : m_last;
}

bool RobotNetwork::overlaps(const RobotNetwork &other) const
{
    return m_first <= other.m_last && other.m_first <= m_last;
}

namespace RobotNetworks {

namespace {
// 0.0.0.0/8 ("this network") and 224.0.0.0 upwards (multicast, reserved,
// the limited broadcast) hold no robot that a unicast probe can reach.
bool isReserved(quint32 first, quint32 last)
{
    return first <= 0x00FFFFFFu || last >= 0xE0000000u;
}

std::optional<Problem> checkSpan(quint32 first, quint32 last)
{
    if (first > last)
        return Problem{Problem::Kind::reversed, {}};
    if (quint64(last) - first + 1 > RobotNetwork::maxAddresses)
        return Problem{Problem::Kind::tooLarge, {}};
    if (isReserved(first, last))
        return Problem{Problem::Kind::reserved, {}};
    return std::nullopt;
}
} // namespace

QString Problem::describe() const
{
    switch (kind) {
    case Kind::empty:
        return u"empty"_s;
    case Kind::invalid:
        return u"not a network"_s;
    case Kind::reversed:
        return u"the first address comes after the last"_s;
    case Kind::tooLarge:
        return u"more than %1 addresses"_s.arg(RobotNetwork::maxAddresses);
    case Kind::reserved:
        return u"reserved or multicast addresses"_s;
    case Kind::overlapping:
        return u"overlaps "_s + other;
    case Kind::tooMany:
        return u"more than %1 networks"_s.arg(maxCount);
    }
    return QString();
}

std::variant<RobotNetwork, Problem> parse(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return Problem{Problem::Kind::empty, {}};
    const Problem invalid{Problem::Kind::invalid, {}};

    if (const qsizetype slash = text.indexOf(u'/'); slash >= 0) {
        const std::optional<quint32> address = Ipv4Text::parse(QStringView(text).first(slash));
        const std::optional<quint32> prefix = Ipv4Text::decimal(QStringView(text).sliced(slash + 1), 2);
        if (!address || !prefix || *prefix > 32)
            return invalid;
        const quint32 hostMask = *prefix == 0 ? 0xFFFFFFFFu : (quint32(1) << (32 - *prefix)) - 1;
        const quint32 first = *address & ~hostMask;
        const quint32 last = first | hostMask;
        if (const std::optional<Problem> problem = checkSpan(first, last))
            return *problem;
        return RobotNetworkParser::make(RobotNetwork::Form::cidr, first, last, int(*prefix));
    }

    qsizetype dash = text.indexOf(u'-');
    if (dash < 0)
        dash = text.indexOf(QChar(0x2013));  // an en dash, as in "first–last"
    if (dash >= 0) {
        const std::optional<quint32> first = Ipv4Text::parse(QStringView(text).first(dash).trimmed());
        const std::optional<quint32> last = Ipv4Text::parse(QStringView(text).sliced(dash + 1).trimmed());
        if (!first || !last)
            return invalid;
        if (const std::optional<Problem> problem = checkSpan(*first, *last))
            return *problem;
        return RobotNetworkParser::make(RobotNetwork::Form::range, *first, *last);
    }

    const std::optional<quint32> single = Ipv4Text::parse(text);
    if (!single)
        return invalid;
    if (const std::optional<Problem> problem = checkSpan(*single, *single))
        return *problem;
    return RobotNetworkParser::make(RobotNetwork::Form::single, *single, *single);
}

std::variant<RobotNetwork, Problem> check(const QList<RobotNetwork> &list, const QString &text, int replacing)
{
    const std::variant<RobotNetwork, Problem> parsed = parse(text);
    const RobotNetwork *network = std::get_if<RobotNetwork>(&parsed);
    if (!network)
        return parsed;
    for (int i = 0; i < list.size(); ++i) {
        if (i != replacing && list.at(i).overlaps(*network))
            return Problem{Problem::Kind::overlapping, list.at(i).text()};
    }
    const bool replaces = replacing >= 0 && replacing < list.size();
    if (!replaces && list.size() >= maxCount)
        return Problem{Problem::Kind::tooMany, {}};
    return parsed;
}

QStringList toStored(const QList<RobotNetwork> &list)
{
    QStringList stored;
    stored.reserve(list.size());
    for (const RobotNetwork &network : list)
        stored.append(network.text());
    return stored;
}

Loaded fromStored(const QStringList &stored)
{
    Loaded loaded;
    if (stored.size() > maxCount) {
        loaded.error = u"%1 entries, more than %2"_s.arg(stored.size()).arg(maxCount);
        return loaded;
    }
    qsizetype characters = 0;
    for (const QString &entry : stored)
        characters += entry.size();
    if (characters > maxStoredCharacters) {
        loaded.error = u"%1 characters, more than %2"_s.arg(characters).arg(maxStoredCharacters);
        return loaded;
    }
    for (const QString &entry : stored) {
        const std::variant<RobotNetwork, Problem> checked = check(loaded.networks, entry);
        if (const Problem *problem = std::get_if<Problem>(&checked)) {
            // Bounded: the entry may be anything at all.
            loaded.problems.append(u"\"%1\": %2"_s.arg(entry.left(64), problem->describe()));
            continue;
        }
        loaded.networks.append(std::get<RobotNetwork>(checked));
    }
    return loaded;
}

} // namespace RobotNetworks
