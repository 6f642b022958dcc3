#pragma once

#include <QPushButton>
#include <QString>

class BusyIndicator;
class QFrame;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// The pieces the customer screens share: cards, the header with its green dot, captioned fields
// and the full-width action button that turns into a busy indicator while a request waits.
namespace customerparts {

// A rounded card (object name "customerCard") with a vertical layout inside.
QFrame* card(QWidget* parent, QVBoxLayout** inside = nullptr);

// A card with a bold title (and `trailing` at the far end of its line, when given) and, under
// it, a green dot and a smaller line.
QFrame* headerCard(QWidget* parent, const QString& title, const QString& subtitle,
                   QWidget* trailing = nullptr);

// Keeps a label's text at the right edge even when the text itself runs left to right (a
// phone number, a Latin name), as every line of a right-to-left screen starts there.
QLabel* startAligned(QLabel* label);

// A caption over `field`, both added to `layout`; the field gets `hint` and a leading icon.
QLineEdit* captioned(QVBoxLayout* layout, QLineEdit* field, const QString& caption,
                     const QString& hint, const QString& icon = QString());

// The sheet style of the customer screens, reapplied when the theme changes.
void styleScreen(QWidget* screen);

}  // namespace customerparts

// A full-width 52-pixel button with an icon and a label; while busy it is disabled and shows
// a turning indicator instead.
class CustomerActionButton : public QPushButton {
    Q_OBJECT
public:
    CustomerActionButton(const QString& icon, const QString& label, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }

private:
    QString _label;
    QString _iconName;
    BusyIndicator* _indicator = nullptr;
    bool _busy = false;
};
