#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

// The terms of use, shown as a sheet: a centred title bar over a scrolling text of sections.
class TermsAndConditionsModal : public QWidget {
    Q_OBJECT
public:
    explicit TermsAndConditionsModal(QWidget* parent = nullptr);

    // The sections in order: heading and lines.
    static const QList<QPair<QString, QStringList>>& sections();
};
