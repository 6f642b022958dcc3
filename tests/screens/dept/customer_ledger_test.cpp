#include "screens/dept/customer_ledger.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

// Where a ledger card puts its parts when the list reads right to left, as the program runs.
class CustomerLedgerTest : public QObject {
    Q_OBJECT
private slots:
    void balanceAndLinkKeepTheirSides_data();
    void balanceAndLinkKeepTheirSides();
};

namespace {

struct InkSpan {
    int left = -1;
    int right = -1;
    bool seen() const { return left >= 0; }
};

// The horizontal extent, within a band of rows, of the pixels a test picks by colour; the
// card's frame, in the accent colour, is left out.
template <typename Pick>
InkSpan spanOf(const QImage& image, int top, int bottom, Pick pick) {
    InkSpan span;
    for (int y = top; y < bottom; ++y) {
        for (int x = 8; x < image.width() - 8; ++x) {
            if (pick(QColor(image.pixel(x, y)))) {
                span.left = span.left < 0 ? x : std::min(span.left, x);
                span.right = std::max(span.right, x);
            }
        }
    }
    return span;
}

}  // namespace

void CustomerLedgerTest::balanceAndLinkKeepTheirSides_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void CustomerLedgerTest::balanceAndLinkKeepTheirSides() {
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    QApplication::setLayoutDirection(Qt::RightToLeft);

    LedgerModel model;
    model.setRows({{{QStringLiteral("transactionType"), QStringLiteral("debt")},
                    {QStringLiteral("absAmount"), 250},
                    {QStringLiteral("runningBalance"), 250},
                    {QStringLiteral("date"), QStringLiteral("2026-12-12 10:00:00")},
                    {QStringLiteral("invoiceId"), 41}}});
    QListView view;
    view.setModel(&model);
    LedgerDelegate delegate(&view);
    const QModelIndex index = model.index(0, 0);

    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = QRect(0, 0, 600, 112);
    QImage image(option.rect.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setLayoutDirection(Qt::RightToLeft);  // as a right-to-left list begins its paint
        delegate.paint(&painter, option, index);
    }

    // The lower half of the card holds the balance (red, a debt is due) and the invoice link.
    const InkSpan balance = spanOf(image, 56, 100, [](const QColor& c) {
        return c.red() - c.green() > 80 && c.red() - c.blue() > 80;
    });
    const InkSpan link = spanOf(image, 56, 100, [](const QColor& c) {
        return c.blue() - c.green() > 80 && c.blue() > c.red() + 40;
    });
    QVERIFY(balance.seen());
    QVERIFY(link.seen());
    QVERIFY2(balance.left > image.width() / 2, "the balance reads from the right edge");
    QVERIFY2(link.right < image.width() / 2, "the link stands at the left, clear of the balance");
}

QTEST_MAIN(CustomerLedgerTest)
#include "customer_ledger_test.moc"
