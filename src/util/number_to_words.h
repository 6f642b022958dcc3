#pragma once

#include <QString>

// Persian words for whole numbers, as read aloud on invoices and in the lottery dialog:
// 50000 -> "پنجاه هزار", 1250000 -> "یک میلیون و دویست و پنجاه هزار".
// Negative numbers get the prefix "منفی ".
QString numberToPersianWords(qint64 value);

// The same for a text of decimal digits (an amount as the screens hold it). Blanks, thousands
// separators and Persian or Arabic-Indic digits are accepted; anything else gives an empty text.
QString digitsToPersianWords(const QString& digits);

// An amount written as the supplier orders and the sales report show it: each group of three
// digits in digits with its magnitude, then " تومان". 120500 -> "120 هزار و500 تومان",
// 1005000 -> "1 میلیون و5 هزار تومان", 0 -> "صفر". At most 15 digits are written; a longer
// number gives "طول عدد باید کمتر از 16 رقم باشد.". A negative amount is "منفی " and the form
// of its size.
QString amountInGroupedWords(qint64 value);
