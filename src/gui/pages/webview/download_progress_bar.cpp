#include "gui/pages/webview/download_progress_bar.h"

#include "core/generated/l10n.h"
#include "gui/colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

using namespace Qt::StringLiterals;

DownloadProgressBar::DownloadProgressBar(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_bar(new QProgressBar(this))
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
                             .arg(CobotsColors::confirmHighlighted.color().name()));
    layout->addWidget(m_bar, 1);
    hide();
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
    m_downloads[id] = Progress{received, total};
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
    if (m_downloads.isEmpty()) {
        hide();
        return;
    }
    qint64 received = 0;
    qint64 total = 0;
    bool totalKnown = true;
    for (const Progress &p : std::as_const(m_downloads)) {
        received += p.received;
        if (p.total < 0)
            totalKnown = false;
        else
            total += p.total;
    }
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
    m_label->setText(S::current().downloadProgress(amount));
    show();
}
