#pragma once

#include <QString>

// Persian words for whole numbers, as read aloud on invoices and in the lottery dialog:
// 50000 -> "پنجاه هزار", 1250000 -> "یک میلیون و دویست و پنجاه هزار".
// Negative numbers get the prefix "منفی ".
QString numberToPersianWords(qint64 value);

// The same for a text of decimal digits (an amount as the screens hold it). Blanks, thousands
// separators and Persian or Arabic-Indic digits are accepted; anything else gives an empty text.
QString digitsToPersianWords(const QString& digits);
