#pragma once

#include <QList>
#include <QWidget>

#include "screens/invoice/searched_barcode_state.h"

// Stands in for the print sheet until invoice printing is built: it shows the sale's invoice id
// and totals, records what it was opened with, and closes on its button. The counter relies only
// on its closing.
class PrintFactorStandIn : public QWidget {
    Q_OBJECT
public:
    explicit PrintFactorStandIn(const PrintFactorArgs& args, QWidget* parent = nullptr);

    const PrintFactorArgs& args() const { return _args; }

    // Every opening of this process, oldest first (tests read the last).
    static QList<PrintFactorArgs>& recorded();

private:
    PrintFactorArgs _args;
};
