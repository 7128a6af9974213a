// LumoButton: the flat custom button of the transport, mark and playlist rows, with its four
// states, three modes, two styles, hover watch and click rules.
#pragma once

#include "core/ButtonState.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>

class QMimeData;

// Contract for the windows that place these buttons:
// - State(): Up, Hot (raised look), Down (pressed), Unusable (face disabled); setState()
//   applies the look at once and is how the program shows a button up, held or unusable.
// - mode(): 0 push (Click on release), 1 toggle (Click on press), 2 latch (Click on press, then
//   deaf to the mouse until the program sets State again).
// - Style(): 0 flat face with drawn one-pixel edges, 1 the face's own raised/sunken panel.
// - Signals in this order per mouse action: MouseDown/MouseUp/MouseMove first, then Click.
// Only the left button clicks. Hovering shows the raised edge; a 100 ms watch puts the button
// back to State 0 once the cursor is no longer over its face.
class LumoButton : public QWidget
{
    Q_OBJECT
public:
    explicit LumoButton(QWidget *parent = nullptr);

    ButtonState State() const { return m_state; }
    void setState(ButtonState state);
    int mode() const { return m_mode; }
    void setMode(int mode);                      // 0..2
    int Style() const { return m_style; }
    void setStyle(int style);                    // 0 or 1; re-lays the button

    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor &color);      // face colour; flat edges take it too
    QColor ForeColor() const { return m_foreColor; }
    void setForeColor(const QColor &color);
    QColor MaskColor() const { return m_maskColor; }
    void setMaskColor(const QColor &color);
    bool UseMaskColor() const { return m_useMaskColor; }
    void setUseMaskColor(bool on);
    // Pictures for up, pressed and unusable; an absent DownPicture/DisabledPicture falls back
    // to Picture.
    QPixmap Picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    QPixmap DownPicture() const { return m_downPicture; }
    void setDownPicture(const QPixmap &picture);
    QPixmap DisabledPicture() const { return m_disabledPicture; }
    void setDisabledPicture(const QPixmap &picture);
    // 0 none, 1 manual: drops on the face are passed on as OLEDragDrop.
    int OLEDropMode() const { return m_oleDropMode; }
    void setOLEDropMode(int mode);

    // Tool tip of the button and of its face.
    void SetToolTip(const QString &text);

    // The face (chkBn), which takes the mouse; hwnd in the original terms.
    QWidget *hwnd() const { return m_face; }
    // The face's value: true while pressed.
    bool facePressed() const { return m_faceValue; }
    // Current colour of edge line i (0 top, 1 right, 2 bottom, 3 left).
    QColor lineColor(int i) const { return m_lineColor.at(size_t(i)); }
    bool leaveWatchActive() const { return m_tmrCheck.isActive(); }

    // System colours the looks use: highlight (top/left when raised), shadow (right/bottom).
    static QColor highlightColor();
    static QColor shadowColor();

signals:
    void Click();
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void OLEDragDrop(const QMimeData *data, Qt::KeyboardModifiers shift, int x, int y);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyState();
    void setFaceValue(int value);
    void flatLook();
    void sunkenLook();
    void raisedLook(bool fromMouse);
    void setLine(int i, const QColor &color);
    void resetLineTags();
    void layoutParts();
    void checkLeave();
    bool faceMousePress(QMouseEvent *event);
    bool faceMouseRelease(QMouseEvent *event);
    void faceMouseMove(QMouseEvent *event);

    QWidget *m_face;                      // chkBn
    std::array<QWidget *, 5> m_lines{};   // picLn(0-3) edges, picLn(4) focus taker
    std::array<QColor, 4> m_lineTag;      // the raised look's colour of each edge
    std::array<QColor, 4> m_lineColor;
    QTimer m_tmrCheck;

    ButtonState m_state = ButtonState::Up;
    int m_mode = 0;
    int m_style = 0;
    bool m_faceValue = false;
    QString m_caption;
    QColor m_backColor, m_foreColor, m_maskColor;
    bool m_useMaskColor = true;
    int m_oleDropMode = 0;
    QPixmap m_picture, m_downPicture, m_disabledPicture;

    friend class LumoButtonFace;
};
