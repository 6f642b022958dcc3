#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QPushButton;
class QVariantAnimation;

// The first screen of a device without a store account: four full-screen pictures, one at a
// time, leading to the login. Keys: Right arrow back, Left arrow / Enter / Space on, Escape
// to the login.
class OnBordingScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnBordingScreen(QWidget* parent = nullptr);

    // The pictures in page order (drawn by the program, not loaded from files).
    static const QStringList& images();

    int currentPage() const { return _currentPage; }
    void _nextPage();
    void _prevPage();
    void _goToLogin();

    QPushButton* skipButton() const { return _skip; }
    QPushButton* previousButton() const { return _previous; }
    QPushButton* nextButton() const { return _next; }
    QPushButton* mainButton() const { return _main; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showPage(int index, bool animate);
    void onPageChanged(int index);
    void placeControls();

    int _currentPage = 0;
    QWidget* _strip = nullptr;
    QWidget* _shades = nullptr;  // the pictures side by side, moved to show one
    QList<QWidget*> _pictures;
    QVariantAnimation* _slide = nullptr;
    QPushButton* _skip = nullptr;
    QPushButton* _previous = nullptr;
    QPushButton* _next = nullptr;
    QGraphicsOpacityEffect* _previousFade = nullptr;
    QGraphicsOpacityEffect* _nextFade = nullptr;
    QPropertyAnimation* _previousAnimation = nullptr;
    QPropertyAnimation* _nextAnimation = nullptr;
    QWidget* _dots = nullptr;
    QPushButton* _main = nullptr;
    QPoint _pressAt;
    bool _focused = false;
};
