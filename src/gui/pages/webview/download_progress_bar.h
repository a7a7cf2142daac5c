#pragma once

#include <QHash>
#include <QWidget>

class QLabel;
class QProgressBar;

// A slim strip in the connection page's title bar that shows the downloads
// running longer than a moment: "Downloading: 12.5 MB / 64.0 MB" and a thin
// bar (the text alone while a total is unknown). Several downloads are
// summed. It
// takes the title's place, so the robot's page is neither covered nor
// resized, and hides when the last download has ended.
class DownloadProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit DownloadProgressBar(QWidget *parent = nullptr);

    void setProgress(int id, qint64 received, qint64 total);
    void remove(int id);

    QString text() const;
    // A byte count as shown: "512 B", "1.5 KB", "12.5 MB", "1.20 GB".
    static QString sizeText(qint64 bytes);

private:
    void refresh();

    struct Progress
    {
        qint64 received = 0;
        qint64 total = -1;
    };
    QHash<int, Progress> m_downloads;
    QLabel *m_label;
    QProgressBar *m_bar;
};
