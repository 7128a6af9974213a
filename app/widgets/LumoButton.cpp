// LumoButton: looks, hover watch and click rules of the custom button.
#include "LumoButton.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {
// Indexes into m_lines, m_lineColor and m_lineTag: the four edge lines, then the focus line, which
// is used only with m_lines.
constexpr int kTop = 0, kRight = 1, kBottom = 2, kLeft = 3, kFocus = 4;
}

// The face (chkBn): draws the caption and pictures; its mouse and drop events are handled by
// the owning button through an event filter.
class LumoButtonFace : public QWidget
{
public:
    explicit LumoButtonFace(LumoButton *owner) : QWidget(owner), m_owner(owner)
    {
        // Tracking gives move events without a button held, which is how hovering raises the
        // edges; the face never takes focus itself, the focus line does.
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const bool pressed = m_owner->m_faceValue;
        // Style 1 draws the platform's push button bevel; style 0 fills with the back colour and
        // leaves the edges to the line widgets.
        if (m_owner->m_style == 1) {
            QStyleOptionButton opt;
            opt.initFrom(this);
            opt.state |= pressed ? QStyle::State_Sunken | QStyle::State_On : QStyle::State_Raised;
            style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
        } else {
            p.fillRect(rect(), m_owner->m_backColor);
        }
        // Picture choice: the disabled picture when disabled, else the down picture when pressed,
        // else the normal picture.
        QPixmap pix = m_owner->m_picture;
        if (!isEnabled() && !m_owner->m_disabledPicture.isNull())
            pix = m_owner->m_disabledPicture;
        else if (pressed && !m_owner->m_downPicture.isNull())
            pix = m_owner->m_downPicture;
        // Pixels of the mask colour become see-through, on whichever picture was chosen.
        if (!pix.isNull() && m_owner->m_useMaskColor)
            pix.setMask(pix.createMaskFromColor(m_owner->m_maskColor, Qt::MaskInColor));
        // A disabled face without its own disabled picture gets the style's greyed version of the
        // chosen one.
        if (!pix.isNull() && !isEnabled() && m_owner->m_disabledPicture.isNull()) {
            QStyleOption opt;
            opt.initFrom(this);
            pix = style()->generatedIconPixmap(QIcon::Disabled, pix, &opt);
        }
        // Pressed faces shift their content one pixel down and right, as a pushed face does.
        const int shift = pressed ? 1 : 0;
        const QString &caption = m_owner->m_caption;
        const QFontMetrics fm(font());
        const int textH = caption.isEmpty() ? 0 : fm.height();
        // Sizes are in device-independent pixels so high-DPI pictures are centred by their shown
        // size.
        const int picH = pix.isNull() ? 0 : int(pix.height() / pix.devicePixelRatio());
        const int picW = pix.isNull() ? 0 : int(pix.width() / pix.devicePixelRatio());
        // Picture and caption are centred as one block, picture above; e.g. height 24, a 16-pixel
        // picture and no caption give y = 4, or 5 when pressed.
        int y = (height() - picH - textH) / 2 + shift;
        if (!pix.isNull()) {
            p.drawPixmap((width() - picW) / 2 + shift, y, pix);
            y += picH;
        }
        if (!caption.isEmpty()) {
            p.setPen(isEnabled() ? m_owner->m_foreColor
                                 : palette().color(QPalette::Disabled, QPalette::ButtonText));
            p.drawText(QRect(shift, y, width(), textH), Qt::AlignCenter, caption);
        }
    }

private:
    LumoButton *m_owner;
};

QColor LumoButton::highlightColor()
{
    return QGuiApplication::palette().color(QPalette::Light);
}

QColor LumoButton::shadowColor()
{
    return QGuiApplication::palette().color(QPalette::Dark);
}

LumoButton::LumoButton(QWidget *parent) : QWidget(parent)
{
    // Colours start from the application palette; the mask colour equals the back colour until
    // set.
    const QPalette pal = QGuiApplication::palette();
    m_backColor = pal.color(QPalette::Button);
    m_maskColor = m_backColor;
    m_foreColor = pal.color(QPalette::ButtonText);

    m_face = new LumoButtonFace(this);
    m_face->installEventFilter(this);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        QWidget *line = new QWidget(this);
        line->setAutoFillBackground(true);
        // The focus line is a 1×1 widget kept below the face, so it is hidden yet can hold
        // keyboard focus for the button.
        if (i == kFocus) {
            line->setFocusPolicy(Qt::StrongFocus);
            line->resize(1, 1);
            line->lower();
        } else {
            // Edges belong to the face for the mouse: hovering an edge is hovering the face.
            line->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        m_lines[i] = line;
    }
    // Every 100 ms while hover-raised, checkLeave tests whether the cursor has left the face.
    m_tmrCheck.setInterval(100);
    connect(&m_tmrCheck, &QTimer::timeout, this, &LumoButton::checkLeave);
    resetLineTags();
    resize(60, 24);
    layoutParts();
}

void LumoButton::setState(ButtonState state)
{
    m_state = state;
    applyState();
}

void LumoButton::setMode(int mode)
{
    // Modes: 0 pushes (down on press, up and Click on release), 1 toggles and clicks on press, 2
    // latches down and clicks on press; other values are ignored.
    if (mode >= 0 && mode <= 2)
        m_mode = mode;
}

void LumoButton::setStyle(int style)
{
    if (style != 0 && style != 1)
        return;
    m_style = style;
    layoutParts();
}

void LumoButton::setCaption(const QString &caption)
{
    m_caption = caption;
    m_face->update();
}

void LumoButton::setBackColor(const QColor &color)
{
    m_backColor = color;
    // Flat edges take the new colour at once, unless they are raised (top edge equals its tag) or
    // the face is pressed.
    if (m_lineColor[kTop] != m_lineTag[kTop] && !m_faceValue)
        flatLook();
    m_face->update();
}

void LumoButton::setForeColor(const QColor &color)
{
    m_foreColor = color;
    m_face->update();
}

void LumoButton::setMaskColor(const QColor &color)
{
    m_maskColor = color;
    m_face->update();
}

void LumoButton::setUseMaskColor(bool on)
{
    m_useMaskColor = on;
    m_face->update();
}

void LumoButton::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    m_face->update();
}

void LumoButton::setDownPicture(const QPixmap &picture)
{
    m_downPicture = picture;
    m_face->update();
}

void LumoButton::setDisabledPicture(const QPixmap &picture)
{
    m_disabledPicture = picture;
    m_face->update();
}

void LumoButton::setOLEDropMode(int mode)
{
    m_oleDropMode = mode;
    // Drops are accepted by the face only for a non-zero mode.
    m_face->setAcceptDrops(mode != 0);
}

void LumoButton::SetToolTip(const QString &text)
{
    setToolTip(text);
    m_face->setToolTip(text);
}

void LumoButton::applyState()
{
    switch (m_state) {
    // Hot raises the edges without starting the leave timer, so it stays raised until the state
    // changes.
    case ButtonState::Hot:
        m_face->setEnabled(true);
        setFaceValue(0);
        raisedLook(false);
        break;
    case ButtonState::Down:
        m_face->setEnabled(true);
        setFaceValue(1);
        break;
    case ButtonState::Up:
    case ButtonState::Unusable:
        // Up and Unusable share the flat look; only Unusable disables the face.
        m_face->setEnabled(m_state != ButtonState::Unusable);
        setFaceValue(0);
        flatLook();
        break;
    }
}

void LumoButton::setFaceValue(int value)
{
    // A negative value toggles, 1 presses and any other value releases.
    m_faceValue = value < 0 ? !m_faceValue : value == 1;
    m_face->update();
    // Pending paints and timers run, so the new face shows before a long handler continues;
    // user input waits, so no second click can arrive in the middle of a state change.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Style 1 shows pressing through the bevel in paintEvent, so only style 0 recolours the edges.
    if (m_style != 1) {
        flatLook();
        if (m_faceValue)
            sunkenLook();
    }
}

void LumoButton::flatLook()
{
    for (int i = 0; i < 4; ++i)
        setLine(i, m_backColor);
}

void LumoButton::sunkenLook()
{
    const QColor shadow = shadowColor();
    const QColor light = highlightColor();
    setLine(kTop, shadow);
    setLine(kLeft, shadow);
    setLine(kRight, light);
    setLine(kBottom, light);
}

void LumoButton::raisedLook(bool fromMouse)
{
    if (m_style == 1 || m_faceValue)
        return;
    // Already raised and watched: nothing to do, so repeated move events do not restart the timer.
    if (m_lineColor[kTop] == m_lineTag[kTop] && m_tmrCheck.isActive())
        return;
    for (int i = 0; i < 4; ++i)
        setLine(i, m_lineTag[size_t(i)]);
    if (fromMouse)
        m_tmrCheck.start();
}

void LumoButton::setLine(int i, const QColor &color)
{
    m_lineColor[size_t(i)] = color;
    QWidget *line = m_lines[size_t(i)];
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, color);
    line->setPalette(pal);
}

void LumoButton::resetLineTags()
{
    m_lineTag[kTop] = m_lineTag[kLeft] = highlightColor();
    m_lineTag[kRight] = m_lineTag[kBottom] = shadowColor();
}

void LumoButton::layoutParts()
{
    const int w = width(), h = height();
    // Edges are one pixel wide; e.g. 60×24 gives top (0,0,59×1), right (59,0,1×24), bottom
    // (0,23,60×1), left (0,0,1×23) and the focus line at (30,12).
    m_lines[kTop]->setGeometry(0, 0, w - 1, 1);
    m_lines[kRight]->setGeometry(w - 1, 0, 1, h);
    m_lines[kBottom]->setGeometry(0, h - 1, w, 1);
    m_lines[kLeft]->setGeometry(0, 0, 1, h - 1);
    m_lines[kFocus]->move(w / 2, h / 2);
    // In style 0 the face reaches one pixel past each side, under the edge lines raised above it;
    // style 1 shows no edges.
    if (m_style == 0)
        m_face->setGeometry(-1, -1, w + 2, h + 2);
    else
        m_face->setGeometry(0, 0, w, h);
    for (int i = 0; i < 4; ++i) {
        m_lines[size_t(i)]->setVisible(m_style == 0);
        m_lines[size_t(i)]->raise();
    }
    // Edge tags are reread from the palette so a changed palette reaches the raised look.
    resetLineTags();
    // Redraw the current look without letting events run inside a resize.
    if (m_style != 1) {
        flatLook();
        if (m_faceValue)
            sunkenLook();
        else if (m_state == ButtonState::Hot)
            raisedLook(false);
    }
    m_face->update();
}

void LumoButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void LumoButton::checkLeave()
{
    // When the top edge is no longer the highlight colour, the raised look has already been
    // replaced (pressed or flattened), so watching stops.
    if (m_lineColor[kTop] != highlightColor()) {
        m_tmrCheck.stop();
        return;
    }
    // Leaving the face returns the button to Up, which flattens the edges.
    if (QApplication::widgetAt(QCursor::pos()) != m_face) {
        m_tmrCheck.stop();
        m_state = ButtonState::Up;
        applyState();
    }
}

bool LumoButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_face)
        return QWidget::eventFilter(watched, event);
    // An unusable face takes no mouse at all (event filters see events of disabled widgets).
    if (!m_face->isEnabled() && dynamic_cast<QMouseEvent *>(event))
        return true;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A double click counts as another press, so in mode 1 it toggles again.
    case QEvent::MouseButtonDblClick:
        return faceMousePress(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return faceMouseRelease(static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        faceMouseMove(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (m_oleDropMode != 0) {
            // With drops on, drags over the face are accepted whatever they carry.
            static_cast<QDropEvent *>(event)->acceptProposedAction();
            return true;
        }
        return false;
    case QEvent::Drop:
        if (m_oleDropMode != 0) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QPoint at = drop->position().toPoint();
            drop->acceptProposedAction();
            // The drop position is in the face's coordinates.
            emit OLEDragDrop(drop->mimeData(), drop->modifiers(), at.x(), at.y());
            return true;
        }
        return false;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

bool LumoButton::faceMousePress(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // MouseDown is emitted for every button before the mode rules; only the left button goes on.
    emit MouseDown(event->button(), event->modifiers(), at.x(), at.y());
    if (event->button() != Qt::LeftButton)
        return true;
    if (m_mode == 2 && m_faceValue)
        return true;   // a pressed latch waits for the program
    m_lines[kFocus]->setFocus(Qt::MouseFocusReason);
    if (m_mode == 1) {
        setFaceValue(-1);
        // The state follows the new face value so applyState keeps it; Click comes after the look
        // is updated.
        m_state = m_faceValue ? ButtonState::Down : ButtonState::Up;
        applyState();
        emit Click();
    } else {
        setState(ButtonState::Down);
        if (m_mode == 2)
            emit Click();
    }
    return true;
}

bool LumoButton::faceMouseRelease(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    emit MouseUp(event->button(), event->modifiers(), at.x(), at.y());
    // Only mode 0 acts on release; modes 1 and 2 did their work on press.
    if (event->button() != Qt::LeftButton || m_mode != 0)
        return true;
    setFaceValue(0);
    // Disabling and enabling again drops any focus look the face took.
    m_face->setEnabled(false);
    m_face->setEnabled(true);
    // setState(Up) flattens the edges; Click comes last so handlers see the button up.
    setState(ButtonState::Up);
    emit Click();
    return true;
}

void LumoButton::faceMouseMove(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    emit MouseMove(event->buttons(), event->modifiers(), at.x(), at.y());
    // A latched-down face keeps its sunken look, so hovering raises nothing.
    if (m_mode == 2 && m_faceValue)
        return;
    // Hovering with the face up raises the edges and starts the leave timer.
    raisedLook(true);
}
