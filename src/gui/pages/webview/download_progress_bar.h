#pragma once

#include <QHash>
#include <QWidget>

class IconButton;
class QLabel;
class QMenu;
class QProgressBar;

// A slim strip in the connection page's title bar that shows the downloads
// running longer than a moment: "Downloading: 12.5 MB / 64.0 MB" and a thin
// bar (the text alone while a total is unknown), or "Waiting for the robot
// to send the file…" while no robot has answered yet; several downloads are
// summed, and those waiting for their turn counted ("· 3 more waiting"). Its
// cancel button stops the download shown, or offers each running one and
// all of them in a menu when there are several. It takes the title's place,
// so the robot's page is neither covered nor resized, and hides when the
// last download has ended.
class DownloadProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit DownloadProgressBar(QWidget *parent = nullptr);

    void setProgress(int id, qint64 received, qint64 total);
    // The download's name and whether its robot has not answered yet.
    void describe(int id, const QString &name, bool waitingForRobot);
    void remove(int id);
    void setWaitingInLine(int count);

    QString text() const;
    // The downloads the cancel button offers, by name.
    QStringList cancellable() const;
    // A byte count as shown: "512 B", "1.5 KB", "12.5 MB", "1.20 GB".
    static QString sizeText(qint64 bytes);

Q_SIGNALS:
    void cancelRequested(int id);
    void cancelAllRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void offerCancel();

    struct Progress
    {
        qint64 received = 0;
        qint64 total = -1;
        QString name;
        bool waitingForRobot = false;
    };
    QHash<int, Progress> m_downloads;
    int m_waitingInLine = 0;
    QLabel *m_label;
    QProgressBar *m_bar;
    IconButton *m_cancel;
    QMenu *m_menu;
};
