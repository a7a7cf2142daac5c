#include "gui/dialog/rounded_dialog.h"

#include "gui/palette.h"
#include "gui/widgets/icon_label.h"
#include "gui/widgets/styling.h"

#include <QBitmap>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

RoundedDialog::RoundedDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_icon(new IconLabel(QString(), Palette::primaryColor.color(), 24, this))
    , m_title(Styling::label(this, 18, QFont::Bold, Palette::text.color()))
    , m_layout(new QVBoxLayout(this))
    , m_actions(new QHBoxLayout)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    m_layout->setContentsMargins(24, 24, 24, 16);
    m_layout->setSpacing(16);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_icon->hide();
    titleRow->addWidget(m_icon);
    m_title->setObjectName(u"dialogTitle"_s);
    titleRow->addWidget(m_title, 1);
    m_layout->addLayout(titleRow);

    m_actions->setSpacing(8);
    m_actions->addStretch(1);
    m_layout->addLayout(m_actions);
}

void RoundedDialog::setTitle(const QString &icon, const QString &title)
{
    m_icon->setVisible(!icon.isEmpty());
    m_icon->setIcon(icon, Palette::primaryColor.color());
    m_title->setText(title);
    // The window has no frame to show it: screen readers announce it.
    setWindowTitle(title);
}

QString RoundedDialog::title() const
{
    return m_title->text();
}

void RoundedDialog::setContent(QWidget *content)
{
    delete m_content;
    m_content = content;
    // Between the title row and the actions.
    m_layout->insertWidget(1, content, 1);
}

QPushButton *RoundedDialog::addConfirmButton(const QString &text, bool closes)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(u"confirmButton"_s);
    styleConfirmButton(button);
    button->setDefault(true);
    m_actions->addWidget(button);
    if (closes)
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
    return button;
}

QPushButton *RoundedDialog::addTextButton(const QString &text, bool closes)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(u"textButton"_s);
    styleTextButton(button);
    button->setAutoDefault(false);
    m_actions->addWidget(button);
    if (closes)
        connect(button, &QPushButton::clicked, this, &QDialog::reject);
    return button;
}

void RoundedDialog::styleConfirmButton(QPushButton *button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    button->setStyleSheet(u"QPushButton { color: white; background-color: %1; border: none;"
                          " border-radius: 20px; padding: 0px 24px; font-weight: 500; }"
                          "QPushButton:hover { background-color: %2; }"
                          "QPushButton:pressed { background-color: %2; }"_s
                              .arg(Palette::confirmDefault.color().name(),
                                   Palette::confirmHighlighted.color().name()));
}

void RoundedDialog::styleTextButton(QPushButton *button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    button->setStyleSheet(u"QPushButton { color: %1; background: transparent; border: none;"
                          " border-radius: 20px; padding: 0px 16px; font-weight: 500; }"
                          "QPushButton:hover { background-color: rgba(0, 0, 0, 12); }"
                          "QPushButton:focus { background-color: rgba(0, 0, 0, 20); }"_s
                              .arg(Palette::cancelDisabled.color().name()));
}

void RoundedDialog::showEvent(QShowEvent *event)
{
    // Never larger than the window it belongs to (a small or scaled
    // screen): its scrolling content gives way instead.
    if (const QWidget *owner = parentWidget()) {
        const QSize room = owner->window()->size() - QSize(2 * windowMargin, 2 * windowMargin);
        int excess = sizeHint().height() - room.height();
        const bool tooHigh = excess > 0;
        // Scrolling parts made as high as their content would like give
        // up what is missing, down to a few lines each.
        constexpr int leastScrollHeight = 80;
        for (QScrollArea *scroll : findChildren<QScrollArea *>()) {
            if (excess <= 0)
                break;
            const int height = qMax(scroll->minimumHeight(), scroll->sizeHint().height());
            const int given = qMin(excess, height - leastScrollHeight);
            if (given <= 0)
                continue;
            scroll->setMinimumHeight(height - given);
            scroll->setMaximumHeight(height - given);
            excess -= given;
        }
        setMaximumSize(room.expandedTo(minimumSizeHint()));
        if (tooHigh) {
            // Placed for its first size: centred again over the window.
            adjustSize();
            QRect placed = geometry();
            placed.moveCenter(owner->window()->geometry().center());
            move(placed.topLeft());
        }
    }
    QDialog::showEvent(event);
}

void RoundedDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

void RoundedDialog::resizeEvent(QResizeEvent *event)
{
    // The rounded corners cut out of the window itself, which works on
    // every platform whether or not it composes translucent windows.
    QBitmap mask(size());
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(rect(), cornerRadius, cornerRadius);
    painter.end();
    setMask(mask);
    QDialog::resizeEvent(event);
}
