#pragma once

class QWidget;

// Shown in the window while the store's data is made ready on a worker (the sold lines of a
// file from an older build: tens of seconds on a large store), so the window paints at once and
// stays live instead of staying black.
QWidget* createPreparingStoreView(QWidget* parent);
