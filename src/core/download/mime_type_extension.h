#pragma once

#include <QLatin1StringView>
#include <QString>

#include <span>

// One row of the MIME table: a file ending with its leading dot, and a MIME
// type in lower case.
struct MimeTypeRow
{
    QLatin1StringView extension;
    QLatin1StringView meme_type;
};

// The file ending for a MIME type, from a constant table of 623 rows ordered
// by extension; every extension and every type occurs in one row only. The
// object has no state; reach it through instance(). Thread-safe.
class MimeTypeExtension
{
public:
    static const MimeTypeExtension &instance();

    // Lower-cases `mimeType` and returns the extension of the first row (in
    // table order) whose type occurs anywhere inside it, or an empty text.
    // Parameters therefore do not matter ("text/plain; charset=utf-8" gives
    // ".conf"), and a shorter type earlier in the table wins over a longer one
    // containing it ("application/x-shockwave-flash" gives ".sh").
    QString mimeTypeToExtension(const QString &mimeType) const;

    // The rows, in table order.
    std::span<const MimeTypeRow> table() const;

private:
    MimeTypeExtension() = default;
};
