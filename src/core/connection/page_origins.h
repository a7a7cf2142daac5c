#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The origins (scheme, host and port) of the documents one connection page
// has shown: its top page and its frames of any origin, as the page's URL
// policy let them load. The connection pages share one browser profile,
// whose download requests reach every page; a request whose address comes
// from one of these origins is this page's (a blob: address carries the
// origin of the document that made it). Requests are told apart this way,
// never by asking the engine's request for its page (which Qt 6.4 cannot
// answer safely for a request without one).
//
// At most `capacity` origins are kept, the ones seen last.
class PageOrigins
{
public:
    static constexpr qsizetype capacity = 256;

    // "http://10.0.0.3:5613" for "http://10.0.0.3:5613/index.html" and for
    // "blob:http://10.0.0.3:5613/0b4c-..."; empty for an address without an
    // origin of its own (data:, about:, a blob of an opaque origin).
    static QString originOf(const QUrl &address);

    // A document of the page is loading from `address`.
    void add(const QUrl &address);
    // Whether `address` comes from one of the page's origins.
    bool contains(const QUrl &address) const;

private:
    QStringList m_origins;  // the latest last
};
