#pragma once

#include <QDate>
#include <QString>
#include <QFrame>
#include <QVariant>

#include <functional>
#include <optional>

class DB;
class NotifierStoreProducts;
class SafeBackgroundService;
class QMouseEvent;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

// What the purchase screens (entry, detail, edit) reach outside themselves; tests put recorders
// in its place. Unset members take the program's own.
struct PurchasePorts {
    SafeBackgroundService* bus = nullptr;  // nullptr: the application's bus
    std::function<bool(QWidget*)> isOnline;
    std::function<NotifierStoreProducts*(QWidget*)> products;
    std::function<QString()> storeType;
    // Opens the add-product form; `done` runs when it closes.
    std::function<void(QWidget*, std::function<void(const QVariant&)>)> openAddProduct;
    // A Jalali date picker over 1385/08/01 .. 1450/09/01 starting today; nothing when dismissed.
    std::function<void(QWidget*, std::function<void(std::optional<QDate>)>)> pickDate;
    // A confirmation sheet 260 px high; `done(true)` only for the confirming button.
    std::function<void(QWidget*, const QString& icon, const QString& title, const QString& text,
                       const QString& confirm, std::function<void(bool)>)>
        confirm;
    // Closes the screen: its sheet with the value, or the page it is.
    std::function<void(QWidget*, const QVariant&)> close;

    // Fills every unset member with the program's own, over the store's database `db`.
    PurchasePorts completed(DB& db) const;
    SafeBackgroundService& busRef() const;
};

// Small pieces the three purchase screens share.
namespace purchaseui {

// The look of the screen's cards and labels, set once on the screen (a sheet per card would be
// parsed once per card: a 200-line purchase would open slowly).
void styleScreen(QWidget* screen);
QFrame* card(QWidget* parent);
QLabel* mutedLabel(const QString& text, QWidget* parent);
QLabel* boldLabel(const QString& text, QWidget* parent);
QLabel* sectionTitle(const QString& text, QWidget* parent);
// A flat round icon button in the primary colour (or the danger colour).
QToolButton* iconButton(const QString& icon, const QString& tip, QWidget* parent,
                        bool danger = false);
// An amount box: ASCII digits only, "," between groups while typing.
QLineEdit* moneyField(const QString& hint, QWidget* parent);
// Whether a number field of `form` is held, as NumberEntry::anyRefused asks, the fields inside
// `switchedOff` aside: a section whose switch is off is not sent, so it holds nothing (its hold
// counts again once it is switched on). The first held field's message is said again.
bool anyHeldOutside(QWidget* form, const QWidget* switchedOff);
// The amount a money box holds (0 when empty).
qint64 moneyValue(const QLineEdit* field);
QString moneyStart(qint64 price);
// Opens `view` in the shared bottom sheet at `heightFactor` of the window's height; `closed`
// gets the value the sheet closed with.
void openSheet(QWidget* context, QWidget* view, double heightFactor,
               std::function<void(const QVariant&)> closed);

// Runs `tapped` at each left click on `widget` (the release inside it), through a filter of the
// widget's own: a screen that also watches the whole application would see the same click twice.
void onTap(QWidget* widget, std::function<void()> tapped);

// A card the whole of which is one tap target.
class TapCard : public QFrame {
public:
    TapCard(std::function<void()> tapped, QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> _tapped;
};

}  // namespace purchaseui
