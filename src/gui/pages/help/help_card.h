#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

// A flat card of the help page: a light grey border with corners of radius
// 8 and 16 pixels of inner space. The help page fills most cards with a
// title, a divider and running text; the log-directory card adds its own.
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
