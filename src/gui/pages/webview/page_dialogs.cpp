#include "gui/pages/webview/page_dialogs.h"

#include "core/connection/page_text.h"
#include "core/logger/logger_manager.h"
#include "gui/dialog/page_dialog.h"
#include "gui/dialog/rounded_dialog.h"

#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// The widest a page's alert, confirm or prompt is drawn.
constexpr int maxDialogWidth = 560;

// Covers the web view while a dialog is open: the pointer reaches neither
// the page nor the engine, and the dialog sits in the middle.
class Veil : public QWidget
{
public:
    explicit Veil(QWidget *host)
        : QWidget(host)
    {
        setObjectName(u"pageDialogVeil"_s);
        setGeometry(host->rect());
        host->installEventFilter(this);
        m_layout = new QGridLayout(this);
    }

    // `dialog` is a child of this veil already.
    void hold(QDialog *dialog, bool large)
    {
        if (large) {
            m_layout->setContentsMargins(32, 32, 32, 32);
            m_layout->addWidget(dialog, 0, 0);
        } else {
            dialog->setMaximumWidth(maxDialogWidth);
            m_layout->addWidget(dialog, 0, 0, Qt::AlignCenter);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 96));
    }

private:
    QGridLayout *m_layout;
};

QString kindName(PageDialog::Kind kind)
{
    switch (kind) {
    case PageDialog::Kind::alert:
        return u"alert"_s;
    case PageDialog::Kind::confirm:
        return u"confirm"_s;
    case PageDialog::Kind::prompt:
        return u"prompt"_s;
    case PageDialog::Kind::leavePage:
        return u"beforeunload"_s;
    }
    return QString();
}

const QString fileChooserKind = u"file chooser"_s;

} // namespace

PageDialogs::PageDialogs(QWidget *host)
    : QObject(host)
    , m_host(host)
{
}

bool PageDialogs::mayShow(const QString &kind, bool *offer, Outcome *refusal)
{
    if (m_refusing || !m_pending.isEmpty()) {
        LoggerManager().debug(u"页面对话框未显示（页面正在离开或等待操作）: "_s + kind);
        *refusal = Outcome::cancelled;
        return false;
    }
    if (kind == fileChooserKind) {
        // Only ever opened by the user's own click on the page.
        *offer = false;
        return true;
    }
    switch (m_rules.ask(kind)) {
    case PageDialogRules::Decision::show:
        *offer = false;
        return true;
    case PageDialogRules::Decision::showWithOffer:
        *offer = true;
        return true;
    case PageDialogRules::Decision::suppress:
        *refusal = Outcome::suppressed;
        return false;
    }
    return false;
}

QWidget *PageDialogs::newVeil()
{
    return new Veil(m_host);
}

void PageDialogs::run(QWidget *veilWidget, QDialog *dialog, const QString &kind,
                      const std::function<void(int result)> &read)
{
    auto *veil = static_cast<Veil *>(veilWidget);
    veil->hold(dialog, kind == fileChooserKind);
    m_open.append({dialog, kind});
    LoggerManager().info(u"页面对话框已显示: "_s + kind);
    Q_EMIT opened();
    veil->show();
    veil->raise();
    dialog->show();
    dialog->setFocus(Qt::OtherFocusReason);

    const QPointer<QDialog> guarded(dialog);
    QEventLoop loop;
    connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    // Ends also when the application quits (every loop is told to exit).
    loop.exec();

    // Read while the dialog surely exists (also when the application quits).
    if (guarded)
        read(guarded->result());
    m_open.removeIf([&guarded](const Open &open) { return !open.dialog || open.dialog == guarded; });
    // Gone once the engine's call has returned, not under the caller.
    veil->hide();
    veil->deleteLater();
    Q_EMIT closed();
    if (m_open.isEmpty() && !m_pending.isEmpty())
        QMetaObject::invokeMethod(this, &PageDialogs::runPending, Qt::QueuedConnection);
}

PageDialogs::Answer PageDialogs::ask(PageDialog::Kind kind, const QString &origin, const QString &message,
                                     const QString &defaultValue)
{
    const QString name = kindName(kind);
    bool offer = false;
    Outcome refusal = Outcome::cancelled;
    if (!mayShow(name, &offer, &refusal))
        return {refusal, {}};
    QWidget *veil = newVeil();
    RoundedDialog *dialog =
        PageDialog::create(veil, kind, PageText::cut(origin, PageText::maxShortText),
                           PageText::cut(message, PageText::maxDialogText),
                           PageText::cut(defaultValue, PageText::maxDialogText), offer);
    Answer answer{Outcome::cancelled, {}};
    run(veil, dialog, name, [&answer, dialog](int result) {
        if (PageDialog::suppressionChosen(dialog))
            answer.suppress = true;
        if (result == QDialog::Accepted) {
            answer.outcome = Outcome::answered;
            answer.text = PageDialog::enteredText(dialog);
        }
    });
    if (answer.suppress)
        m_rules.suppress();
    return answer;
}

void PageDialogs::alert(const QString &origin, const QString &message)
{
    ask(PageDialog::Kind::alert, origin, message, QString());
}

bool PageDialogs::confirm(const QString &origin, const QString &message)
{
    return ask(PageDialog::Kind::confirm, origin, message, QString()).outcome == Outcome::answered;
}

bool PageDialogs::confirmLeave(const QString &origin)
{
    // Without an answer of the user's the page is not left, unless the user
    // chose to see no more of its dialogs.
    const Outcome outcome = ask(PageDialog::Kind::leavePage, origin, QString(), QString()).outcome;
    return outcome != Outcome::cancelled;
}

std::optional<QString> PageDialogs::prompt(const QString &origin, const QString &message, const QString &defaultValue)
{
    const Answer answer = ask(PageDialog::Kind::prompt, origin, message, defaultValue);
    if (answer.outcome != Outcome::answered)
        return std::nullopt;
    return answer.text;
}

QStringList PageDialogs::chooseFiles(const QString &origin, QWebEnginePage::FileSelectionMode mode,
                                     const QStringList &oldFiles, const QStringList &acceptedMimeTypes)
{
    bool offer = false;
    Outcome refusal = Outcome::cancelled;
    if (!mayShow(fileChooserKind, &offer, &refusal))
        return {};
    QWidget *veil = newVeil();
    auto *dialog = new QFileDialog(veil, PageText::cut(origin, PageText::maxShortText));
    dialog->setObjectName(u"pageFileChooser"_s);
    // Qt's own dialog as a widget of the page (a system dialog would be a
    // window that blocks the program's own).
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowFlags(Qt::Widget);
    dialog->setWindowModality(Qt::NonModal);
    switch (mode) {
    case QWebEnginePage::FileSelectOpen:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case QWebEnginePage::FileSelectOpenMultiple:
        dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    case QWebEnginePage::FileSelectUploadFolder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    case QWebEnginePage::FileSelectSave:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        break;
    }
    QStringList types;
    QStringList suffixes;
    for (const QString &accepted : acceptedMimeTypes) {
        if (accepted.startsWith(u'.'))
            suffixes.append(u'*' + accepted);
        else if (accepted.contains(u'/'))
            types.append(accepted);
    }
    if (!types.isEmpty())
        dialog->setMimeTypeFilters(types);
    else if (!suffixes.isEmpty())
        dialog->setNameFilter(suffixes.join(u' '));
    if (!oldFiles.isEmpty())
        dialog->selectFile(oldFiles.constFirst());
    QStringList chosen;
    run(veil, dialog, fileChooserKind, [&chosen, dialog](int result) {
        if (result == QDialog::Accepted)
            chosen = dialog->selectedFiles();
    });
    return chosen;
}

void PageDialogs::closeAll()
{
    // The newest first; each returns to the one opened before it.
    for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
        Open &open = m_open[i];
        if (!open.dialog || open.closing)
            continue;
        open.closing = true;
        LoggerManager().info(u"页面对话框已由程序关闭: "_s + open.kind);
        // May end the dialog at once; `open` is not used after it.
        QPointer<QDialog> dialog = open.dialog;
        dialog->reject();
    }
}

void PageDialogs::whenNoneOpen(QObject *context, std::function<void()> action)
{
    if (!isOpen() && m_pending.isEmpty()) {
        action();
        return;
    }
    m_pending.append({context, std::move(action)});
    closeAll();
}

void PageDialogs::runPending()
{
    if (m_pending.isEmpty())
        return;
    if (isOpen()) {
        // Opened before the refusal began; run() comes back here.
        closeAll();
        return;
    }
    const QList<Pending> pending = std::exchange(m_pending, {});
    for (const Pending &p : pending) {
        if (p.context)
            p.action();
    }
}

void PageDialogs::refuseAll()
{
    m_refusing = true;
    closeAll();
}
