#include "providers/theme_provider.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <cmath>

// A check box must show where it is on every ground it stands on, in both looks, whatever its
// state: an empty box whose edge melts into the page cannot be found.
class CheckBoxLookTest : public QObject {
    Q_OBJECT
private slots:
    void edgeContrastsWithItsGround_data();
    void edgeContrastsWithItsGround();
};

namespace {

double luminance(const QColor& colour) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A check box shown on a ground of the given colour; the image of its box as drawn.
struct ShownBox {
    QWidget ground;
    QCheckBox* box = nullptr;

    bool show(const QColor& colour, bool checked, bool enabled) {
        ground.setAutoFillBackground(true);
        QPalette palette = ground.palette();
        palette.setColor(QPalette::Window, colour);
        ground.setPalette(palette);
        auto* layout = new QVBoxLayout(&ground);
        box = new QCheckBox(QStringLiteral("چاپ خودکار فاکتور"), &ground);
        box->setChecked(checked);
        box->setEnabled(enabled);
        layout->addWidget(box);
        ground.resize(260, 60);
        ground.show();
        return QTest::qWaitForWindowExposed(&ground);
    }

    // The pixels of the box's outer ring, where its edge is drawn, as grabbed from the screen.
    QList<QColor> edgeRing() {
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        // The ground's image, so what shows around and through the box is the ground's colour.
        const QImage image = ground.grab().toImage();
        const QPoint offset = box->mapTo(&ground, QPoint(0, 0));
        QList<QColor> ring;
        constexpr int kRing = 3;
        for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
            for (int x = indicator.left(); x <= indicator.right(); ++x) {
                const bool nearEdge = x - indicator.left() < kRing ||
                                      indicator.right() - x < kRing ||
                                      y - indicator.top() < kRing || indicator.bottom() - y < kRing;
                const QPoint at = (QPoint(x, y) + offset) * image.devicePixelRatio();
                if (nearEdge && image.rect().contains(at)) {
                    ring << image.pixelColor(at);
                }
            }
        }
        return ring;
    }
};

}  // namespace

void CheckBoxLookTest::edgeContrastsWithItsGround_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("onCard");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("least");
    for (const bool dark : {false, true}) {
        for (const bool onCard : {false, true}) {
            for (const bool checked : {false, true}) {
                for (const bool enabled : {true, false}) {
                    // A control in use needs 3:1 against its ground; one that cannot be used yet
                    // may be fainter, yet still seen.
                    QTest::newRow(qPrintable(
                        QStringLiteral("%1, on the %2, %3, %4")
                            .arg(dark ? "dark" : "light", onCard ? "card" : "page",
                                 checked ? "checked" : "empty", enabled ? "enabled" : "disabled")))
                        << dark << onCard << checked << enabled << (enabled ? 3.0 : 2.0);
                }
            }
        }
    }
}

void CheckBoxLookTest::edgeContrastsWithItsGround() {
    QFETCH(bool, dark);
    QFETCH(bool, onCard);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    QFETCH(double, least);
    AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
    const ThemeColors& c = AppTheme::current().colors;
    const QColor ground = onCard ? c.surface : c.pageBackground;
    ShownBox shown;
    QVERIFY(shown.show(ground, checked, enabled));
    const QList<QColor> ring = shown.edgeRing();
    QVERIFY(!ring.isEmpty());
    double best = 0;
    for (const QColor& pixel : ring) {
        best = std::max(best, contrast(pixel, ground));
    }
    QVERIFY2(best >= least, qPrintable(QStringLiteral("edge contrast %1").arg(best, 0, 'f', 2)));
}

QTEST_MAIN(CheckBoxLookTest)
#include "check_box_look_test.moc"
