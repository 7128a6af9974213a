// frmBuzy: layout, translucency, stop flag and closing rules of the busy dialog.
#include "frmBuzy.h"

#include "WindowUtils.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The dialog is a frameless child of owner, so it stays with that window rather than standing
// alone on the desktop.
frmBuzy::frmBuzy(QWidget *owner, QWidget *faultLabel)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_owner(owner), m_faultLabel(faultLabel)
{
    setObjectName(QStringLiteral("frmBuzy"));
    setModal(false);
    // Closing only hides the dialog; whoever holds it deletes it, and the destructor is where the
    // hidden fault label comes back.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    m_lblBuzy = new QLabel(this);
    m_lblBuzy->setObjectName(QStringLiteral("lblBuzy"));
    m_lblBuzy->setAlignment(Qt::AlignCenter);
    m_lblBuzy->setWordWrap(true);
    layout->addWidget(m_lblBuzy);
    layout->addStretch(1);
    auto *note1 = new QLabel(QStringLiteral("如果改變主意，或等不耐煩"), this);
    auto *note2 = new QLabel(QStringLiteral("你隨時可以按下"), this);
    note1->setAlignment(Qt::AlignCenter);
    note2->setAlignment(Qt::AlignCenter);
    layout->addWidget(note1);
    layout->addWidget(note2);
    // picBreak sits behind the stop button in the dialog's colour; hidden from the start.
    m_picBreak = new QFrame(this);
    m_picBreak->setObjectName(QStringLiteral("picBreak"));
    m_picBreak->hide();
    m_cmdBreak = new QPushButton(QStringLiteral("中止程序"), this);
    m_cmdBreak->setObjectName(QStringLiteral("cmdBreak"));
    layout->addWidget(m_cmdBreak, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // The click only stores a non-empty "tag" on the button, which stopPressed reads; it never
    // closes the dialog, and once set it stays set for the dialog's life.
    connect(m_cmdBreak, &QPushButton::clicked, this, [this] {
        m_cmdBreak->setProperty("tag", QStringLiteral("break"));
    });

    WindowUtils::mdlWindowAlpha(this, Alpha);
    setProgressText(initialText());
    // Only a label visible at this moment is hidden and recorded in m_faultHidden, so the
    // destructor shows again just what it hid.
    if (m_faultLabel && m_faultLabel->isVisible()) {
        m_faultLabel->hide();
        m_faultHidden = true;
    }
}

frmBuzy::~frmBuzy()
{
    if (m_faultHidden && m_faultLabel)
        m_faultLabel->show();
}

QString frmBuzy::initialText()
{
    return QStringLiteral(" \r\n\r\n \r\n\r\n ");
}

void frmBuzy::setProgressText(const QString &text)
{
    // CR LF pairs become LF so the label breaks lines there; a lone CR is left as it is.
    m_lblBuzy->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QString frmBuzy::progressText() const
{
    return m_lblBuzy->text();
}

bool frmBuzy::stopPressed() const
{
    return !m_cmdBreak->property("tag").toString().isEmpty();
}

void frmBuzy::showOver()
{
    // window()->frameGeometry() is the top-level window's outer rectangle, frame included, so the
    // dialog covers the whole window even when owner is a child widget.
    if (m_owner)
        setGeometry(m_owner->window()->frameGeometry());
    show();
    raise();
}

void frmBuzy::finish()
{
    // m_finishing must be set before close(), because closeEvent and reject refuse every close
    // while it is false.
    m_finishing = true;
    close();
}

void frmBuzy::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the dialog up when the window manager asks it to close.
    if (m_finishing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void frmBuzy::reject()
{
    // Escape arrives here; skipping the base call leaves the dialog open until finish.
    if (m_finishing)
        QDialog::reject();
}
