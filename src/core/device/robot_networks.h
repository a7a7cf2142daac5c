#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <variant>

// One network of robots that discovery asks directly, address by address
// (by unicast, so that a router between the computer and the robots passes
// the probe on): a range of IPv4 addresses the user gave in one of three
// forms, kept as typed apart from the canonical spelling:
//   CIDR         "10.20.0.0/22"            (a host part is cleared: "10.20.1.9/22" is 10.20.0.0/22)
//   first-last   "10.20.0.10-10.20.0.90"   (blanks around the dash, and an en dash, are accepted)
//   one address  "10.20.0.7"
// Every part is read in decimal, as Ipv4Text reads it.
class RobotNetwork
{
public:
    enum class Form { cidr, range, single };

    // At most this many addresses in one network (a /20).
    static constexpr quint32 maxAddresses = 4096;

    RobotNetwork() = default;

    Form form() const { return m_form; }
    // The whole span, both ends included (for a CIDR network its own
    // address and its broadcast address too).
    quint32 first() const { return m_first; }
    quint32 last() const { return m_last; }
    int prefixLength() const { return m_prefixLength; }  // CIDR only; -1 otherwise

    // The canonical spelling: "10.20.0.0/22", "10.20.0.10-10.20.0.90",
    // "10.20.0.7". It parses back to an equal network.
    QString text() const;

    // The addresses a probe goes to: the whole span, except that a CIDR
    // network of 4 or more addresses leaves out its own address and its
    // broadcast address (no robot has them; a probe to a broadcast address
    // of the computer's own network would be refused by the system).
    quint32 firstProbed() const;
    quint32 lastProbed() const;
    int probedCount() const { return int(lastProbed() - firstProbed() + 1); }

    // Whether the two spans share an address.
    bool overlaps(const RobotNetwork &other) const;

    friend bool operator==(const RobotNetwork &, const RobotNetwork &) = default;

private:
    friend struct RobotNetworkParser;
    Form m_form = Form::single;
    quint32 m_first = 0;
    quint32 m_last = 0;
    int m_prefixLength = -1;
};
Q_DECLARE_METATYPE(RobotNetwork)

// The rules of the list of robot networks: what may be added, and its
// stored form. Pure functions; thread-safe.
namespace RobotNetworks {

// At most this many networks in the list.
constexpr int maxCount = 16;

// Why a network cannot be added (or a stored list cannot be read).
struct Problem
{
    enum class Kind {
        empty,        // nothing typed
        invalid,      // not one of the three forms
        reversed,     // first-last with the first after the last
        tooLarge,     // more than RobotNetwork::maxAddresses addresses
        reserved,     // touches 0.0.0.0/8 or 224.0.0.0 and above (multicast, reserved, broadcast)
        overlapping,  // shares addresses with `other`
        tooMany,      // the list holds maxCount networks already
    };
    Kind kind = Kind::invalid;
    QString other;  // overlapping: the canonical text of the network it overlaps

    // The reason in plain English, for the log.
    QString describe() const;

    friend bool operator==(const Problem &, const Problem &) = default;
};

// The network `text` stands for, or why it stands for none. Blanks at both
// ends are ignored.
std::variant<RobotNetwork, Problem> parse(const QString &text);

// Whether `text` may join `list` in the place of the entry at `replacing`
// (-1: as a new entry at the end): the network, or the problem. An entry
// that is replaced counts neither for the overlap nor for the limit.
std::variant<RobotNetwork, Problem> check(const QList<RobotNetwork> &list, const QString &text, int replacing = -1);

// The stored form: the canonical texts, in list order.
QStringList toStored(const QList<RobotNetwork> &list);

// A stored list read back. A list of more than maxCount entries or more
// than maxStoredCharacters characters was not written by this program and
// is not read at all (`error` says so). Otherwise every entry the rules
// allow is kept, in order; an entry that is not a network, or overlaps one
// kept before it, is left out and `problems` says why.
struct Loaded
{
    QList<RobotNetwork> networks;
    QString error;        // empty when the list was read
    QStringList problems; // entries left out
};
Loaded fromStored(const QStringList &stored);

// Far more than maxCount networks in their longest form take.
constexpr qsizetype maxStoredCharacters = 4096;

} // namespace RobotNetworks

Q_DECLARE_METATYPE(RobotNetworks::Problem)
