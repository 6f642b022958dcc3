/*
 * Builds the widgets the dashboards are made of and writes their figures as text. Colours that can
 * change later are kept as dynamic properties on the widget, so the theme callback and the
 * in-place setters style from one value: a setter stores the new colour first, then restyles with
 * the current theme. Number helpers turn NaN and infinity into 0 for percentages and bars, and
 * wrap their text through `ltr`. The layout helpers at the end empty layouts, swap tabs and keep
 * scrolled content at its full height.
 */
#include "screens/components/dashboard_parts.h"

#include "screens/components/page_back_button.h"
#include "services/profit_loss_service.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dashboard {

QString ltr(const QString& text) {
    // Left-to-right embedding: a sign stays before its digits inside right-to-left text.
    return QChar(0x202A) + text + QChar(0x202C);
}

QString amount(double value) {
    return ltr(ProfitLossService::_formatNumber(value));
}

QString percent(double value) {
    return ltr(QString::number(std::isfinite(value) ? value : 0.0, 'f', 1));
}

// Works on the rounded text, not the number, so sign, grouping and decimal agree with what is
// shown. 26413.08 is written "26413.1", its whole part "26413" gets a comma at index 2, and the
// result is "26,413.1%".
QString percentWithSign(double value) {
    const QString written = QString::number(std::isfinite(value) ? value : 0.0, 'f', 1);
    const qsizetype point = written.indexOf(QLatin1Char('.'));
    const bool negative = written.startsWith(QLatin1Char('-'));
    QString whole = written.left(point).remove(QLatin1Char('-'));
    // Commas go in from the right, so an insertion never shifts the positions still to come;
    // stopping at 0 keeps a leading comma off "123".
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3) {
        whole.insert(at, QLatin1Char(','));
    }
    // "-0.0" is no loss.
    const bool shownNegative = negative && written != QLatin1String("-0.0");
    return ltr((shownNegative ? QStringLiteral("-") : QString()) + whole + written.mid(point) +
               QLatin1Char('%'));
}

QString unreadableText() {
    return QStringLiteral("خواندن ارقام ممکن نشد");
}

QLabel* unreadableNotice(QWidget* parent) {
    QLabel* notice = label(unreadableText(), 14, true, parent);
    notice->setObjectName(QStringLiteral("figuresUnreadable"));
    notice->setAlignment(Qt::AlignCenter);
    return notice;
}

QLabel* label(const QString& text, int pixels, bool bold, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont font = l->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    l->setFont(font);
    return l;
}

namespace {

// Names of the dynamic properties that hold each widget's own colour. The theme callbacks capture
// just the widget and read these when they run, so a colour changed after construction survives a
// theme change.
const char* const kAccent = "dashboardAccent";
const char* const kBarColour = "dashboardBarColour";

// Setting a style sheet repolishes the widget even when the text is the same, so equal sheets are
// skipped. This also spares `bar` a second styling when `setBar` has already applied the same
// sheet.
void setSheet(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet) {
        widget->setStyleSheet(sheet);
    }
}

void styleCard(QFrame* frame, const ThemeColors& c) {
    const QColor accent = frame->property(kAccent).value<QColor>();
    // The object name in the selector is needed because QLabel is itself a QFrame: a plain QFrame
    // rule would draw this border around the labels inside the card too.
    setSheet(frame, QStringLiteral("QFrame#dashboardCard { background: %1; border: 1px "
                                   "solid %2; border-radius: 14px; }")
                        .arg(c.surface.name(), (accent.isValid() ? accent : c.divider).name()));
}

void styleBar(QProgressBar* bar, const ThemeColors& c) {
    setSheet(bar, QStringLiteral("QProgressBar { background: %1; border: none; "
                                 "border-radius: 4px; } QProgressBar::chunk { background: "
                                 "%2; border-radius: 4px; }")
                      .arg(cssColor(c.divider), bar->property(kBarColour).value<QColor>().name()));
}

}  // namespace

QFrame* card(QWidget* parent, const QColor& accent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("dashboardCard"));
    frame->setProperty(kAccent, accent);
    AppTheme::whenApplied(frame, [frame](const ThemeColors& c) { styleCard(frame, c); });
    return frame;
}

void setCardAccent(QFrame* card, const QColor& accent) {
    if (card->property(kAccent).value<QColor>() != accent) {
        // The property must be stored before styling, since `styleCard` takes the accent from it
        // and not from an argument.
        card->setProperty(kAccent, accent);
        styleCard(card, AppTheme::current().colors);
    }
}

// Replaces the label's whole style sheet, so any other rule set on the label is lost. An invalid
// colour gives an empty sheet and the label falls back to its inherited colour.
void setTextColour(QLabel* label, const QColor& colour) {
    setSheet(label, colour.isValid() ? QStringLiteral("color: %1;").arg(colour.name()) : QString());
}

QPushButton* chip(const QString& text, QWidget* parent) {
    // A right-to-left mark first, so a label that starts with a number ("۷ روز اخیر") keeps it
    // on the right.
    auto* button = new QPushButton(QChar(0x200F) + text, parent);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    // The 17 pixel radius below is half of this height, which makes the chip's ends fully round;
    // change the two together.
    button->setMinimumHeight(34);
    AppTheme::whenApplied(button, [button](const ThemeColors& c) {
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 17px; padding: 4px "
                           "14px; background: transparent; color: %2; }"
                           "QPushButton:checked { background: %3; color: %4; border-color: %3; "
                           "font-weight: bold; }")
                .arg(cssColor(c.divider), c.bodyLarge.name(), c.primary.name(),
                     c.onPrimary.name()));
    });
    return button;
}

QProgressBar* bar(double share, const QColor& colour, QWidget* parent) {
    auto* b = new QProgressBar(parent);
    // QProgressBar holds integers, so a share is stored in thousandths to let the bar move in
    // steps finer than a percent.
    b->setRange(0, 1000);
    b->setTextVisible(false);
    b->setFixedHeight(8);
    b->setLayoutDirection(Qt::RightToLeft);
    setBar(b, share, colour);
    AppTheme::whenApplied(b, [b](const ThemeColors& c) { styleBar(b, c); });
    return b;
}

void setBar(QProgressBar* bar, double share, const QColor& colour) {
    // A share of 0.235 becomes 235 and 1.7 is held to 1000. The finite check comes first because
    // clamping does not remove NaN; infinity therefore shows an empty bar, not a full one.
    bar->setValue(int(std::round(std::clamp(std::isfinite(share) ? share : 0.0, 0.0, 1.0) * 1000)));
    if (bar->property(kBarColour).value<QColor>() != colour) {
        bar->setProperty(kBarColour, colour);
        styleBar(bar, AppTheme::current().colors);
    }
}

QToolButton* iconButton(const QString& icon, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setIconSize(QSize(22, 22));
    // The icon is drawn in a fixed colour, so it has to be made again from the theme's colours
    // instead of being set once.
    AppTheme::whenApplied(button, [button, icon](const ThemeColors& c) {
        button->setIcon(materialIcon(icon, IconStyle::Outlined, 22, c.icon));
    });
    return button;
}

// The returned row has no parent layout yet: the caller must add it to one, which then owns it.
// The widgets already belong to `page`.
QBoxLayout* header(QWidget* page, const QString& icon, const QString& title,
                   const QString& subtitle, QWidget** titleBox) {
    auto* row = new QHBoxLayout;
    auto* back = new PageBackButton(page, page);
    row->addWidget(back);
    auto* mark = new QLabel(page);
    AppTheme::whenApplied(mark, [mark, icon](const ThemeColors& c) {
        mark->setPixmap(materialIcon(icon, IconStyle::Outlined, 28, c.primary).pixmap(28, 28));
    });
    row->addWidget(mark);
    auto* texts = new QWidget(page);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(label(title, 18, true, texts));
    auto* sub = label(subtitle, 12, false, texts);
    sub->setWordWrap(true);
    column->addWidget(sub);
    // The stretch gives the texts all spare width, which pushes the actions the caller appends to
    // the far end of the row.
    row->addWidget(texts, 1);
    if (titleBox) {
        *titleBox = texts;
    }
    return row;
}

QScrollArea* scrolling(QWidget* content, QWidget* parent, int maxWidth) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    if (maxWidth > 0) {
        content->setMaximumWidth(maxWidth);
        // Once its width is capped, the content can be narrower than the area; this centres it
        // there.
        area->setAlignment(Qt::AlignHCenter);
    }
    keepPreferredHeight(content);
    area->setWidget(content);
    return area;
}

namespace {

// Sets its content's minimum height to the content's preferred height at every new layout.
class PreferredHeightKeeper : public QObject {
public:
    // Parented to the content, the keeper is destroyed along with it and needs no other owner.
    explicit PreferredHeightKeeper(QWidget* content) : QObject(content), _content(content) {
        content->installEventFilter(this);
        keep();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends LayoutRequest when rows are added, shown, hidden or change their size hint, so
        // the minimum follows the content. Returning false lets the content still handle the event
        // itself.
        if (watched == _content && event->type() == QEvent::LayoutRequest) {
            keep();
        }
        return false;
    }

private:
    void keep() { _content->setMinimumHeight(_content->sizeHint().height()); }

    QWidget* _content;
};

}  // namespace

void keepPreferredHeight(QWidget* content) {
    new PreferredHeightKeeper(content);
}

// `owner` bounds the connection: once it is destroyed, `reached` is no longer called. With a
// maximum of 2000 and a margin of 300, each scroll change at 1700 or beyond calls `reached` again,
// so it must bear repeated calls.
void onNearEnd(QScrollArea* area, int margin, QObject* owner, std::function<void()> reached) {
    QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, owner,
                     [area, margin, reached](int value) {
                         if (value >= area->verticalScrollBar()->maximum() - margin) {
                             reached();
                         }
                     });
}

// Empties the layout but keeps it for reuse. `takeAt` hands over the item, and deleting an item
// does not delete its widget, so both are disposed of here.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deferred, so a widget can be cleared from within its own signal, such as a button
            // that redraws the page.
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // Widgets in a nested layout belong to the parent widget, not to that layout, so they
            // would stay on screen if only the layout were deleted.
            clear(inner);
        }
        delete item;
    }
}

void replaceTabs(QTabWidget* tabs, const QList<std::pair<QWidget*, QString>>& pages) {
    // Read before the removals, which change the current index.
    const int current = tabs->currentIndex();
    while (tabs->count() > 0) {
        QWidget* page = tabs->widget(0);
        // `removeTab` only detaches the page, so it is deleted separately.
        tabs->removeTab(0);
        page->deleteLater();
    }
    for (const auto& [page, title] : pages) {
        tabs->addTab(page, title);
    }
    // With no tabs before, `current` is -1 and the first page opens. An index past the new last
    // tab is ignored by Qt, which leaves the first added page selected.
    tabs->setCurrentIndex(std::max(0, current));
}

}  // namespace dashboard
