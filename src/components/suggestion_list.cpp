/*
 * Builds a drop-down of rows under a line edit and discards it at each close. Typing restarts a
 * short timer that ends in open(), while a press on the field or the clear action calls open() at
 * once; open() asks the filter for a row count, builds that many rows and places the panel. While
 * the panel exists, an application-wide filter looks for presses outside it, and filters on the
 * field's ancestors keep it in place; close() takes both off again. The panel pointer doubles as
 * the open state.
 */
#include "components/suggestion_list.h"

#include "components/custom_modal_bottom_sheet.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One name with two uses: the property holds a row's index for eventFilter(), and its presence is
// what the QFrame[suggestionRow] selectors in the style sheet match. Those selectors have to
// change with it.
const char* const kRowIndex = "suggestionRow";

// Climbs the parent chain from the object. The container itself counts as inside; an object that
// is no widget does not.
bool isInside(QObject* object, QWidget* container) {
    for (auto* widget = qobject_cast<QWidget*>(object); widget; widget = widget->parentWidget()) {
        if (widget == container) {
            return true;
        }
    }
    return false;
}

// Where the panel lives: inside the sheet that holds the field (so the sheet's own input rules
// cover it), else in the field's window.
QWidget* hostOf(QWidget* field) {
    if (CustomModalBottomSheet* sheet = CustomModalBottomSheet::enclosing(field)) {
        return sheet;
    }
    return field->window();
}

// Watches every press of the application while a panel is open, apart from the list's own
// filters on its field and rows.
class PressWatcher : public QObject {
public:
    // Installs nothing itself: open() and close() put it on the application and take it off. One
    // click can pass here several times as it travels up unhandled, so the callback has to bear
    // repeated calls.
    PressWatcher(std::function<void(const QPointF& global)> onPress, QObject* parent)
        : QObject(parent), _onPress(std::move(onPress)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The position decides, not the receiver: a press inside the panel travels on to the
        // panel's ancestors when the row leaves it unhandled.
        Q_UNUSED(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            _onPress(static_cast<QMouseEvent*>(event)->globalPosition());
        }
        // The press is not consumed, so a tap outside closes the list and still acts on what was
        // tapped.
        return false;
    }

private:
    std::function<void(const QPointF& global)> _onPress;
};

// The floating card: painted here, so no style sheet of the page beneath can make it see-through.
class SuggestionPanel : public QFrame {
public:
    explicit SuggestionPanel(QWidget* parent) : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeColors& colours = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colours.divider, 1));
        painter.setBrush(colours.surface);
        // The half-pixel inset puts the 1 px outline on whole pixels inside the widget instead of
        // having it cut at the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    // A press on the list stays here: passed on, it would reach a bottom sheet's barrier (the
    // panel's parent there) and close the sheet before the row is picked.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

// Compares in global coordinates, since the panel and the field have different parents. A null or
// hidden widget covers nothing.
bool covers(QWidget* widget, const QPointF& global) {
    return widget && widget->isVisible() &&
           QRectF(widget->mapToGlobal(QPointF(0, 0)), QSizeF(widget->size())).contains(global);
}

}  // namespace

SuggestionList::SuggestionList(QLineEdit* field, Filter filter, RowBuilder buildRow,
                               const QString& emptyText)
    : QObject(field),
      _field(field),
      _fieldObject(field),
      _filter(std::move(filter)),
      _buildRow(std::move(buildRow)),
      _emptyText(emptyText) {
    // Each edit restarts the timer: letters typed at 0, 100 and 200 ms lead to one filtering, at
    // 350 ms.
    _delay.setSingleShot(true);
    _delay.setInterval(kFilterDelayMs);
    connect(&_delay, &QTimer::timeout, this, &SuggestionList::open);
    // textEdited comes from the user's edits only, so text set by code does not open the list. The
    // clear action below follows textChanged, which reports both.
    connect(field, &QLineEdit::textEdited, this, [this] { _delay.start(); });
    connect(field, &QLineEdit::textChanged, this, &SuggestionList::_updateClearAction);
    field->installEventFilter(this);
    _pressWatcher = new PressWatcher(
        [this](const QPointF& global) {
            // A press on the field is left out here because eventFilter() answers it by reopening
            // the list.
            if (_panel && !covers(_panel, global) && !covers(_field, global)) {
                close();
            }
        },
        this);

    _clear = new QAction(field);
    _clear->setToolTip(QStringLiteral("پاک کردن"));
    field->addAction(_clear, QLineEdit::TrailingPosition);
    AppTheme::whenApplied(_clear, [this](const ThemeColors& colours) {
        _clear->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 18, colours.icon));
    });
    connect(_clear, &QAction::triggered, this, [this] {
        // A timer still running from earlier typing would rebuild the list a second time. Clearing
        // from code sends no textEdited, so open() has to be called by hand.
        _delay.stop();
        _field->clear();
        open();
    });
    _updateClearAction();
}

// The panel is a child of its host and not of this list, so without this it would stay on screen
// after the list is gone.
SuggestionList::~SuggestionList() {
    close();
}

QString SuggestionList::queryOf(const QString& text) {
    return text.trimmed().toLower();
}

void SuggestionList::_updateClearAction() {
    if (_clear && _field) {
        _clear->setVisible(!_field->text().isEmpty());
    }
}

void SuggestionList::open() {
    // Rows are not updated in place: each opening starts from a new panel. With the field gone or
    // hidden, the list just ends up closed.
    close();
    if (!_field || !_field->isVisible()) {
        return;
    }
    // Without a filter the count is 0 and the empty message shows. The count outlives close(), and
    // pick() checks its index against it.
    _rowCount = _filter ? _filter(queryOf(_field->text())) : 0;

    _panel = new SuggestionPanel(hostOf(_field));
    _panel->setObjectName(QStringLiteral("suggestionPanel"));
    _panel->setLayoutDirection(Qt::RightToLeft);
    auto* shadow = new QGraphicsDropShadowEffect(_panel);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    _panel->setGraphicsEffect(shadow);
    AppTheme::whenApplied(_panel, [panel = _panel.data(), shadow](const ThemeColors& colours) {
        shadow->setColor(colours.cardShadow);
        // The divider and the hover fill go in as HexArgb to keep their alpha, which a plain
        // name() would drop.
        panel->setStyleSheet(
            QStringLiteral(
                "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                "QFrame#suggestionDivider { background: %1; border: none; }"
                "QFrame[suggestionRow] { background: transparent; border: none; }"
                "QFrame[suggestionRow]:hover { background: %2; border-radius: 8px; }"
                "QLabel#suggestionChip { background: %2; color: %3; border-radius: 8px;"
                " padding: 2px 8px; }"
                "QLabel#suggestionMuted, QLabel#suggestionEmpty { color: %4; }")
                .arg(colours.divider.name(QColor::HexArgb), colours.inputFill.name(QColor::HexArgb),
                     colours.bodyLarge.name(), colours.bodyMedium.name()));
        panel->update();
    });

    auto* outer = new QVBoxLayout(_panel);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* scroll = new QScrollArea(_panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    if (_rowCount == 0) {
        auto* empty = new QWidget(content);
        auto* line = new QHBoxLayout(empty);
        line->setContentsMargins(12, 14, 12, 14);
        auto* icon = new QLabel(empty);
        AppTheme::whenApplied(icon, [icon](const ThemeColors& colours) {
            icon->setPixmap(materialPixmap(QStringLiteral("search"), IconStyle::Outlined, 22,
                                           colours.mutedIcon));
        });
        auto* text = new QLabel(_emptyText, empty);
        text->setObjectName(QStringLiteral("suggestionEmpty"));
        line->addWidget(icon);
        line->addWidget(text, 1);
        rows->addWidget(empty);
    }
    for (int i = 0; i < _rowCount; ++i) {
        if (i > 0) {
            auto* divider = new QFrame(content);
            divider->setObjectName(QStringLiteral("suggestionDivider"));
            divider->setFixedHeight(1);
            rows->addWidget(divider);
        }
        auto* holder = new QFrame(content);
        holder->setProperty(kRowIndex, i);
        holder->setCursor(Qt::PointingHandCursor);
        auto* line = new QVBoxLayout(holder);
        line->setContentsMargins(8, 6, 8, 6);
        // A missing builder or a null row leaves an empty holder, so the holders' indexes still
        // run from 0 to the count less one.
        if (QWidget* row = _buildRow ? _buildRow(i) : nullptr) {
            // Mouse events pass through the built row to its holder, which carries the index, the
            // hover style and the event filter.
            row->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(row);
        }
        holder->installEventFilter(this);
        rows->addWidget(holder);
    }
    rows->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    _place();
    // _place() has set the width; the height follows from the content. The layout's margins take 8
    // of the 10 px added. Content of 100 px gives a panel of 110, while 400 px is cut to 280 and
    // scrolls.
    const int wanted = content->sizeHint().height() + 10;
    _panel->resize(_panel->width(), std::min(wanted, kMaxHeight));
    _panel->show();
    _panel->raise();
    _watchAncestors(true);
    qApp->installEventFilter(_pressWatcher);
}

void SuggestionList::close() {
    if (!_panel) {
        return;
    }
    qApp->removeEventFilter(_pressWatcher);
    _watchAncestors(false);
    _panel->hide();
    // Deletion waits for the event loop, because close() can run while an event of the panel's own
    // row is being handled, for example from a slot on picked().
    _panel->deleteLater();
    // Cleared at once, so isOpen() is false and open() can build the next panel while the old one
    // still awaits deletion.
    _panel = nullptr;
}

// Only reports the index; closing the list after a pick is left to whoever receives the signal. An
// index outside the last row count is ignored.
void SuggestionList::pick(int index) {
    if (index < 0 || index >= _rowCount) {
        return;
    }
    emit picked(index);
}

void SuggestionList::_place() {
    if (!_panel || !_field) {
        return;
    }
    QWidget* host = _panel->parentWidget();
    // mapTo() needs the host to be an ancestor of the field, which both answers of hostOf() are. A
    // field 40 px high puts the panel's top 46 px below the field's own top.
    const QPoint below = _field->mapTo(host, QPoint(0, _field->height() + kGap));
    _panel->move(below);
    _panel->resize(_field->width(), _panel->height() > 0 ? _panel->height() : kMaxHeight);
}

// Drops the old filters first in either case, so the list of watched objects matches one opening.
// Ancestors destroyed meanwhile have become null and are skipped.
void SuggestionList::_watchAncestors(bool on) {
    for (const QPointer<QObject>& object : std::as_const(_watched)) {
        if (object) {
            object->removeEventFilter(this);
        }
    }
    _watched.clear();
    if (!on || !_field) {
        return;
    }
    QWidget* host = _panel ? _panel->parentWidget() : nullptr;
    // The walk stops short of the host: the panel is the host's child and moves along with it. A
    // move of a widget between the two, such as scrolled content, shifts the field alone.
    for (QWidget* widget = _field->parentWidget(); widget && widget != host;
         widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        _watched.append(widget);
    }
}

bool SuggestionList::eventFilter(QObject* watched, QEvent* event) {
    // The field's own destructor sends events here (the focus leaving, the panel's rows hidden as
    // this list goes with it): it is compared as a plain object, since reading the guarded
    // pointer then would cast an object that is no longer a line edit.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::Hide && type != QEvent::Move && type != QEvent::Resize) {
        return false;
    }
    if (watched == _fieldObject) {
        if (type == QEvent::MouseButtonPress) {
            // open() filters with the current text right away, so a pending delayed opening is
            // dropped.
            _delay.stop();
            open();
        } else if (type == QEvent::Hide) {
            close();
        } else if (type == QEvent::Move || type == QEvent::Resize) {
            _place();
        }
        // Passed on, so the field still takes the press and sets its caret.
        return false;
    }
    // A closed panel's rows live until their deferred deletion, with property and filter still on
    // them; the test against the current panel keeps them from picking.
    if (_panel && watched->property(kRowIndex).isValid() && isInside(watched, _panel)) {
        if (type == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                pick(watched->property(kRowIndex).toInt());
                return true;
            }
        }
        return false;
    }
    // Scrolling or resizing an ancestor moves the field without an event on the field itself, so
    // the panel is placed again from here.
    if (_watched.contains(watched)) {
        if (type == QEvent::Move || type == QEvent::Resize) {
            _place();
        } else if (type == QEvent::Hide) {
            close();
        }
        return false;
    }
    return false;
}
