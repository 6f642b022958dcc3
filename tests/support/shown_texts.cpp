/*
 * Gathers the texts under a widget into one string, grouped by widget class and not by place on
 * screen, for foundIn() to search. Hidden widgets count too, and `root` itself is not read.
 */
#include "support/shown_texts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>

namespace showntexts {

QString of(QWidget* root) {
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        texts << field->text();
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        texts << button->text();
    }
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        // A view without a model adds nothing; only top-level rows are read.
        for (int row = 0; model && row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                texts << model->data(model->index(row, column)).toString();
            }
        }
    }
    return texts.join(QLatin1Char('\n'));
}

QStringList foundIn(const QString& shown, const QStringList& wanted) {
    QStringList found;
    for (const QString& text : wanted) {
        // A substring match in which case matters; an empty wanted text is always found.
        if (shown.contains(text)) {
            found << text;
        }
    }
    return found;
}

}  // namespace showntexts
