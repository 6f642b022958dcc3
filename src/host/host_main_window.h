#pragma once

#include <QMainWindow>

// The program's one main window. When it closes (and nothing refused the close), the event
// loop ends, even while the application keeps other top-level windows open.
class HostMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostMainWindow(QWidget* parent = nullptr);

    void setQuitWhenClosed(bool quit) { _quitWhenClosed = quit; }
    bool quitWhenClosed() const { return _quitWhenClosed; }

signals:
    void firstPaintShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool _quitWhenClosed = false;
    bool _firstPaintSeen = false;
};
