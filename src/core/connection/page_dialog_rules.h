#pragma once

#include <QList>
#include <QString>

// Whether a robot page may show the next of its own dialogs (alert,
// confirm, prompt, the leave-page confirmation), without widgets.
//
// A page that asks again and again (a script calling alert() in a loop)
// would keep the user answering: from the `offerFrom`-th dialog within
// `repeatWindowMs` on, the dialog offers to show no more dialogs from this
// page. Once the user took that offer, every later dialog of the page is
// answered at once without being shown, until the connection page is left
// (this object's life). Times come from Clock (core/clock.h).
class PageDialogRules
{
public:
    static constexpr int offerFrom = 3;
    static constexpr int repeatWindowMs = 5000;

    enum class Decision { show, showWithOffer, suppress };

    // The page asks for a dialog now (of `kind`, for the log: "alert", ...).
    Decision ask(const QString &kind);
    // The user chose to see no more dialogs from this page.
    void suppress();
    bool isSuppressed() const { return m_suppressed; }
    // Dialogs answered without being shown so far.
    qint64 suppressedCount() const { return m_suppressedCount; }

private:
    QList<qint64> m_recent;  // when the dialogs within the window were asked for
    bool m_suppressed = false;
    qint64 m_suppressedCount = 0;
};
