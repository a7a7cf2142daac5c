#include "gui/pages/webview/download_progress_bar.h"

#include "core/generated/l10n.h"
#include "gui/palette.h"
#include "gui/widgets/icon_button.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

using namespace Qt::StringLiterals;

DownloadProgressBar::DownloadProgressBar(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_cancel(new IconButton(u"close"_s, this))
    , m_menu(new QMenu(this))
{
    setObjectName(u"downloadProgress"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(12);
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label);
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 1000);
    m_bar->setFixedHeight(6);
    m_bar->setStyleSheet(u"QProgressBar { background: #EEEEEE; border: none; border-radius: 3px; }"
                         "QProgressBar::chunk { background: %1; border-radius: 3px; }"_s
                             .arg(Palette::confirmHighlighted.color().name()));
    layout->addWidget(m_bar, 1);
    m_cancel->setObjectName(u"cancelDownloadButton"_s);
    m_cancel->setIconSize(18);
    m_cancel->setToolTip(S::current().cancelDownload());
    layout->addWidget(m_cancel);
    m_menu->setObjectName(u"cancelDownloadMenu"_s);
    connect(m_cancel, &IconButton::clicked, this, &DownloadProgressBar::offerCancel);
    hide();
}

void DownloadProgressBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_cancel->setToolTip(S::current().cancelDownload());
        if (isVisible())
            refresh();
    }
    QWidget::changeEvent(event);
}

QStringList DownloadProgressBar::cancellable() const
{
    QStringList names;
    QList<int> ids = m_downloads.keys();
    std::sort(ids.begin(), ids.end());
    for (const int id : ids)
        names.append(m_downloads.value(id).name);
    return names;
}

void DownloadProgressBar::offerCancel()
{
    QList<int> ids = m_downloads.keys();
    std::sort(ids.begin(), ids.end());
    if (ids.size() == 1 && m_waitingInLine == 0) {
        Q_EMIT cancelRequested(ids.constFirst());
        return;
    }
    // Offered without waiting in a loop of the menu's own: the page that
    // holds the strip may have to go meanwhile.
    m_menu->clear();
    for (const int id : ids) {
        const QString name = m_downloads.value(id).name;
        QAction *action = m_menu->addAction(S::current().cancelDownloadOf(name.isEmpty() ? QString::number(id) : name));
        connect(action, &QAction::triggered, this, [this, id] { Q_EMIT cancelRequested(id); });
    }
    m_menu->addSeparator();
    connect(m_menu->addAction(S::current().cancelAllDownloads()), &QAction::triggered, this,
            &DownloadProgressBar::cancelAllRequested);
    m_menu->popup(m_cancel->mapToGlobal(QPoint(0, m_cancel->height())));
}

QString DownloadProgressBar::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + u" B"_s;
    if (bytes < 1024 * 1024)
        return QString::number(bytes / 1024.0, 'f', 1) + u" KB"_s;
    if (bytes < qint64(1024) * 1024 * 1024)
        return QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + u" MB"_s;
    return QString::number(bytes / (1024.0 * 1024.0 * 1024.0), 'f', 2) + u" GB"_s;
}

void DownloadProgressBar::setProgress(int id, qint64 received, qint64 total)
{
    Progress &progress = m_downloads[id];
    progress.received = received;
    progress.total = total;
    refresh();
}

void DownloadProgressBar::describe(int id, const QString &name, bool waitingForRobot)
{
    Progress &progress = m_downloads[id];
    progress.name = name;
    progress.waitingForRobot = waitingForRobot;
}

void DownloadProgressBar::setWaitingInLine(int count)
{
    if (m_waitingInLine == count)
        return;
    m_waitingInLine = count;
    refresh();
}

void DownloadProgressBar::remove(int id)
{
    m_downloads.remove(id);
    refresh();
}

QString DownloadProgressBar::text() const
{
    return m_label->text();
}

void DownloadProgressBar::refresh()
{
    if (m_downloads.isEmpty() && m_waitingInLine == 0) {
        hide();
        m_menu->hide();
        return;
    }
    qint64 received = 0;
    qint64 total = 0;
    bool totalKnown = true;
    int receiving = 0;
    for (const Progress &p : std::as_const(m_downloads)) {
        // Those whose robot has not answered yet have nothing to add.
        if (p.waitingForRobot)
            continue;
        ++receiving;
        received += p.received;
        if (p.total < 0)
            totalKnown = false;
        else
            total += p.total;
    }
    totalKnown = totalKnown && receiving > 0;
    QString amount = sizeText(received);
    if (totalKnown && total > 0) {
        amount += u" / "_s + sizeText(total);
        m_bar->setValue(int(qMin<qint64>(1000, received * 1000 / total)));
    }
    // No bar while a total is unknown, rather than a busy one: its animation
    // repaints the window sixty times a second, and in a window holding a web
    // view every repaint composes the whole window (with a software OpenGL,
    // tens of milliseconds of the GUI thread each on a loaded machine).
    m_bar->setVisible(totalKnown && total > 0);
    QString text;
    if (receiving > 0)
        text = S::current().downloadProgress(amount);
    else if (!m_downloads.isEmpty())
        text = S::current().downloadWaitingForRobot();
    if (m_waitingInLine > 0) {
        const QString waiting = S::current().downloadsWaitingInLine(QString::number(m_waitingInLine));
        text = text.isEmpty() ? waiting : text + u" · "_s + waiting;
    }
    m_label->setText(text);
    m_cancel->setVisible(!m_downloads.isEmpty() || m_waitingInLine > 0);
    show();
}
