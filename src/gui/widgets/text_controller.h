#pragma once

#include <QObject>
#include <QString>

// The editable text of a field, kept by whoever owns the controller rather
// than by the field: a dialog's field shows and edits it, and the text is
// still there when the dialog is opened again. GUI thread only.
class TextController : public QObject
{
    Q_OBJECT

public:
    explicit TextController(QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    void clear() { setText(QString()); }

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QString m_text;
};
