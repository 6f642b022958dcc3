#pragma once

#include <QMainWindow>

// The program's one main window. When it closes (and nothing refused the close), the event
// loop ends, even while the application keeps other top-level windows open.
class HostMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostMainWindow(QWidget* parent = nullptr);

    void setQuitWhenClosed(bool quit) { quitWhenClosed_ = quit; }
    bool quitWhenClosed() const { return quitWhenClosed_; }

signals:
    void firstPaintShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool quitWhenClosed_ = false;
    bool firstPaintSeen_ = false;
};
