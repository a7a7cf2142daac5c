#pragma once

#include <QString>
#include <QStringList>

// A software version made of dotted components, as a robot reports it
// ("7.5.0", "v0.0.0.0", "").
//
// Components are kept as texts. Comparison reads each one as a decimal
// integer, a component that is not one counting as 0, so "v0.0.0.0" and "" compare as
// versions starting with 0.
class Version
{
public:
    explicit Version(QStringList parts);

    // The text split at every "."; an empty text gives one empty part.
    static Version parse(const QString &text);

    const QStringList &parts() const { return m_parts; }

    // The parts joined with ".".
    QString toString() const;

    // Compares the positions both versions have, from the first; at the first
    // position whose numbers differ, the smaller number is the lesser version.
    // When all common positions are equal, the version with fewer parts is
    // the lesser: 7.5 < 7.5.0, while 7.5.0 and 7.5.0.1 are not below 7.5.0.
    friend bool operator<(const Version &a, const Version &b);

private:
    // A part's number: its decimal value, or 0 when it is not a number.
    static qint64 numberOf(const QString &part);

    QStringList m_parts;
};
