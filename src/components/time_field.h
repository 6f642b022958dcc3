#pragma once

#include <QTimeEdit>

class QKeyEvent;

// A time of day typed or stepped as hours then minutes ("06:30"), whatever the direction of the
// page around it. Qt's time field written under a right-to-left layout puts its sections in the
// opposite order ("30:06") and steps the minutes where the hours show; a time reads left to right
// as a number does, so this field always lays itself out left to right, with Latin digits as the
// program's labels write them, and takes Persian digits typed on a Persian keyboard.
class TimeField : public QTimeEdit {
    Q_OBJECT
public:
    explicit TimeField(QTime start, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Direction, digits and the hours-then-minutes format, set again after any change of them.
    void _keepOrder();

    bool _ordering = false;
};
