/*
 * Shows the saved addresses as clickable cards and opens the sheets for adding and editing them.
 * The cards are a snapshot of constants::allAddress(): redraw() throws them away and builds new
 * ones, at construction and from the callback handed over with each sheet. A card knows just its
 * index in that list, which openEdit() checks before use. The card layout always ends with a
 * stretch, and both the counting and the rebuilding rely on it.
 */
#include "screens/profile_screen/address_list_button_body.h"

#include "components/input_decoration_theme.h"
#include "constants.h"
#include "screens/profile_screen/add_address.h"
#include "screens/profile_screen/address_form.h"
#include "screens/profile_screen/edit_address.h"
#include "screens/profile_screen/store_profile_ports.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The wide "افزودن آدرس جدید" button with a dashed, rounded edge.
class DashedButton : public QPushButton {
public:
    DashedButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setFixedHeight(50);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
    }

protected:
    // Paints the whole button without calling the base class, so text, icon and edge are drawn
    // here by hand.
    void paintEvent(QPaintEvent*) override {
        const ThemeColors& colors = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(colors.primary, 1.6, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(underMouse() ? colors.inputFill : QColor(Qt::transparent));
        // Drawn one pixel inside the widget, because the pen is 1.6 wide and half of that falls
        // outside the outline and would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        const QPixmap plus = materialPixmap(QStringLiteral("add_location_alt"), IconStyle::Round,
                                            22, colors.primary);
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        // Text, a gap of 8 and the icon of 22 are centred as one block. With a button 400 wide and
        // a text of 150 the block is 180, so it starts at 110 and the icon at 268, leaving 110
        // free on both sides.
        const int total = textWidth + 8 + 22;
        const int left = (width() - total) / 2;
        // Right to left: the icon first, on the right.
        painter.drawPixmap(left + textWidth + 8, (height() - 22) / 2, plus);
        painter.setPen(colors.primary);
        painter.drawText(QRect(left, 0, textWidth, height()), Qt::AlignCenter, text());
    }
};

// One address: its name, address and receiver, with an edit mark; a click opens the edit sheet.
class AddressCard : public QFrame {
public:
    // The address is turned into label texts here and not kept, so a card does not follow later
    // changes; redraw() replaces it instead.
    AddressCard(const AddressModels& address, QWidget* parent, std::function<void()> open)
        : QFrame(parent), _open(std::move(open)) {
        setObjectName(QStringLiteral("addressCard"));
        setCursor(Qt::PointingHandCursor);
        // The object name in the selector limits the border to the card. QLabel derives from
        // QFrame, so a bare QFrame rule would put a frame around the labels inside as well.
        AppTheme::whenApplied(this, [this](const ThemeColors& c) {
            setStyleSheet(QStringLiteral("QFrame#addressCard { background: %1; border: 1px solid "
                                         "%2; border-radius: 14px; }")
                              .arg(c.surface.name(), c.divider.name(QColor::HexArgb)));
        });
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        const QString lines[3] = {
            QStringLiteral("نام فروشگاه: ") + address.name,
            QStringLiteral("آدرس: ") + address.address,
            QStringLiteral("دریافت کننده: ") + address.receiver,
        };
        for (int i = 0; i < 3; ++i) {
            auto* label = new QLabel(lines[i], this);
            label->setWordWrap(true);
            QFont font = label->font();
            // The first line, the store name, stands out by bold type here and by the title colour
            // below.
            font.setBold(i == 0);
            label->setFont(font);
            AppTheme::whenApplied(label, [label, i](const ThemeColors& c) {
                label->setStyleSheet(QStringLiteral("color: %1; border: none;")
                                         .arg((i == 0 ? c.title : c.bodyMedium).name()));
            });
            column->addWidget(label);
        }
        row->addLayout(column, 1);
        auto* edit = new QLabel(this);
        AppTheme::whenApplied(edit, [edit](const ThemeColors& c) {
            edit->setPixmap(
                materialPixmap(QStringLiteral("edit"), IconStyle::Round, 22, c.primary));
        });
        edit->setStyleSheet(QStringLiteral("border: none;"));
        row->addWidget(edit, 0, Qt::AlignVCenter);
    }

protected:
    // Acts on release, and only if the pointer is still over the card, so a press can be called
    // off by dragging away. The labels do not handle the mouse, so clicks on the text arrive here
    // too.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            _open) {
            _open();
        }
    }

private:
    std::function<void()> _open;
};

}  // namespace

AddressListButtonBody::AddressListButtonBody(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AddressListButtonBody"));
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 14, 20, 14);
    outer->setSpacing(12);
    outer->addWidget(addressform::header(QStringLiteral("آدرس های ارسال"), this,
                                         [this] { storeProfilePorts().closeSheet(this); }));

    auto* searchRow = new QHBoxLayout;
    auto* search = new QLineEdit(this);
    search->setObjectName(QStringLiteral("addressSearchField"));
    search->setReadOnly(true);
    search->setPlaceholderText(QStringLiteral("جستجوی آدرس های من..."));
    search->setMinimumHeight(44);
    AppTheme::whenApplied(search, [search](const ThemeColors&) {
        search->setStyleSheet(secodaryOutlineInputBorder(search));
    });
    searchRow->addWidget(search, 1);
    auto* searchButton = new QPushButton(this);
    searchButton->setObjectName(QStringLiteral("addressSearchButton"));
    AppTheme::whenApplied(searchButton, [searchButton](const ThemeColors& c) {
        searchButton->setIcon(
            materialIcon(QStringLiteral("search"), IconStyle::Round, 22, c.onPrimary));
    });
    searchButton->setFixedSize(44, 44);
    searchRow->addWidget(searchButton);
    outer->addLayout(searchRow);

    auto* add = new DashedButton(QStringLiteral("افزودن آدرس جدید"), this);
    add->setObjectName(QStringLiteral("addNewAddressButton"));
    connect(add, &QPushButton::clicked, this, &AddressListButtonBody::openAdd);
    outer->addWidget(add);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);  // the sheet's own background shows
    auto* page = new QWidget(scroll);
    _cards = new QVBoxLayout(page);
    _cards->setContentsMargins(0, 0, 0, 0);
    _cards->setSpacing(10);
    // Added before the first redraw(), as the permanent last item. It takes the free height, so a
    // short list sits at the top instead of spreading out.
    _cards->addStretch();
    scroll->setWidget(page);
    // Has to follow setWidget(), which turns background filling on for the page.
    page->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    redraw();
}

int AddressListButtonBody::cardCount() const {
    // The closing stretch is an item of the layout but not a card, so an empty list gives 0.
    return _cards->count() - 1;
}

// Rebuilds the cards from the shared list. It must run after any change to that list, because each
// card carries the position it had when it was made.
void AddressListButtonBody::redraw() {
    // Removes from the front until just the stretch is left.
    while (_cards->count() > 1) {
        QLayoutItem* item = _cards->takeAt(0);
        if (QWidget* card = item->widget()) {
            // Deferred, so that a card whose mouse handler is still on the call stack lives until
            // control is back in the event loop.
            card->deleteLater();
        }
        // Deleting the layout item does not delete the widget it held, so both have to be
        // released.
        delete item;
    }
    const QList<AddressModels>& list = constants::allAddress();
    for (int i = 0; i < list.size(); ++i) {
        auto* card = new AddressCard(list[i], _cards->parentWidget(), [this, i] { openEdit(i); });
        // Inserting at i keeps the order of the list and leaves the stretch behind the last card.
        _cards->insertWidget(i, card);
    }
}

void AddressListButtonBody::openAdd() {
    // Becomes null if this widget is destroyed while the sheet is open, so the callback then does
    // nothing instead of touching a dead object.
    QPointer<AddressListButtonBody> self(this);
    storeProfilePorts().openSheet(this, new AddAddress, 0.92, [self] {
        if (self) {
            self->redraw();
        }
    });
}

void AddressListButtonBody::openEdit(int index) {
    const QList<AddressModels>& list = constants::allAddress();
    // The index was fixed when the card was made; if the list has become shorter since then, the
    // click is ignored rather than reading past its end.
    if (index < 0 || index >= list.size()) {
        return;
    }
    QPointer<AddressListButtonBody> self(this);
    // The edit sheet starts from the entry as it is in the list now, not from the texts on the
    // card. The callback then rebuilds the cards, whether or not anything was changed.
    storeProfilePorts().openSheet(this, new EditAddress(list[index]), 0, [self] {
        if (self) {
            self->redraw();
        }
    });
}
