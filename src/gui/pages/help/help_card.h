#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

// A flat card of the help page: a light grey border with corners of radius
// 8 and 16 pixels of inner space. HelpCard::text() makes the usual one
// (title, divider, running text); the log-directory card fills its own.
class HelpCard : public QFrame
{
    Q_OBJECT

public:
    explicit HelpCard(QWidget *parent = nullptr);

    QVBoxLayout *body() const { return m_body; }

    // Card title: 18 pixels, bold, in the text colour.
    static QLabel *makeTitle(QWidget *parent);
    // A thin light-grey line across the card, with 12 pixels above and below.
    void addDivider();

private:
    QVBoxLayout *m_body;
};
