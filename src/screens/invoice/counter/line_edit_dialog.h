#pragma once

#include "util/number_entry_rule.h"

#include <QDialog>
#include <QList>

class QLineEdit;

// The invoice panel's small edit dialogs (sale price, discount, quantity): a title ending with the
// product's name, a note, quick choices, one input that opens with its value selected, "انصراف"
// and a confirm button. Confirming (or Enter) closes the dialog and hands the text on. A scanner's
// burst typed into the input (longer than any entry it takes, at a scanner's pace) is no entry:
// the input goes back to what it held before the burst, held by nothing, and the dialog stays.
class LineEditDialog : public QDialog {
    Q_OBJECT
public:
    struct Options {
        QString icon;  // a Material icon name
        QString title;
        QString note;
        QString label;
        QString value;
        QString suffix;
        QString confirmText;
        // What the input takes: a count by default, a weight, a percent or a price.
        numberentry::Rule rule = numberentry::count();
        QList<int> quickChoices;  // shown as "n%"; a tap fills the input only
    };

    LineEditDialog(const Options& options, QWidget* parent = nullptr);

    QLineEdit* input() const { return _input; }
    QString text() const;

    // Opens the dialog over `parent`; `apply` gets the text once it is confirmed.
    static void ask(QWidget* parent, const Options& options,
                    const std::function<void(const QString&)>& apply);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* _input = nullptr;
    numberentry::Rule _rule;
    // The keys typed since the last pause, their times, and the input's text before them.
    QList<qint64> _keyTimes;
    QString _textBeforeKeys;
};
