#pragma once

class QWidget;

// Shows the window only after its first frame exists: the window and everything the
// application put into it is laid out and painted once off screen, then shown in its normal
// state (never minimised or maximised, whatever the program was started with).
void showAfterFirstPaint(QWidget& window);
