#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
struct ThemeColors;

// A titled drop-down of the store profile: the title above, the current value (or "انتخاب کنید"
// when it is empty) in a rounded box; a click opens the choices, the current one in the accent
// colour and bold. The value may also be a text that is no choice ("نامشخص").
class ProfileDropdown : public QWidget {
    Q_OBJECT
public:
    ProfileDropdown(const QString& title, QWidget* parent = nullptr);

    void setChoices(const QStringList& choices);
    const QStringList& choices() const { return _choices; }
    void setValue(const QString& value);
    const QString& value() const { return _value; }
    // What the box shows while the value is empty ("انتخاب کنید" unless set).
    void setHint(const QString& hint);
    // The text the box shows.
    QString shownText() const;

    // Picks a choice as a click in the open list does.
    void choose(const QString& choice);

signals:
    void chosen(const QString& choice);

private:
    void _open();
    void _restyle(const ThemeColors& colors);

    QStringList _choices;
    QString _value;
    QString _hint = QStringLiteral("انتخاب کنید");
    QPushButton* _box = nullptr;
    QLabel* _shown = nullptr;
    QLabel* _heading = nullptr;
    QLabel* _arrow = nullptr;
};
