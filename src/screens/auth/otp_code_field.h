#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLineEdit;

// Four one-character boxes for a one-time code, left to right; the first empty box takes the
// keyboard focus whenever the field is shown. Typing moves on to the next
// box, Backspace on an empty box goes back; each box is a number entry: Persian digits become
// ASCII, a letter is refused as it is typed. Each time the four boxes become full, or a full code
// changes (a box typed over), completed() carries the code.
class OtpCodeField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLength = 4;

    explicit OtpCodeField(QWidget* parent = nullptr);

    QString code() const;
    // Puts the text in the boxes as if typed (digits only, at most four).
    void setCode(const QString& text);
    QLineEdit* box(int index) const { return _boxes.value(index); }
    void focusFirstEmpty();
    // After a refused code: the boxes emptied and the first one focused, so the next code is
    // typed from its first digit and checked once, when whole.
    void startOver();

signals:
    void completed(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onEdited(int index, const QString& text);
    void refresh();
    void restyle();

    QList<QLineEdit*> _boxes;
    QString _lastFull;  // the code as it stood when last full; empty while not full
};
