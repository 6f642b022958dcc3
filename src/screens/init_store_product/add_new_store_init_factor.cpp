/*
 * Collects a purchase invoice for raw materials, sends it as one message and waits for the
 * server's answer before the sheet closes. Picked materials become entries in _lines, the source
 * of the row widgets: picking, stepping and removing rebuild the rows, while typing a count or
 * price changes the entry and refreshes the totals alone. save checks the entries, copies them
 * into _sent and starts the wait. _onAnswer takes an answer when it matches _sent; a time-out
 * frees the form and leaves _sent in place.
 */
#include "screens/init_store_product/add_new_store_init_factor.h"

#include "services/purchase_invoice.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "providers/access_gate.h"
#include "components/decimal_field.h"
#include "components/jalali_date_picker.h"
#include "components/show_message.h"
#include "components/suggestion_list.h"
#include "components/thousands_separator_input_formatter.h"
#include "constants.h"
#include "db/db.h"
#include "platform/clock.h"
#include "providers/connecting_state.h"
#include "screens/auth/busy_indicator.h"
#include "screens/init_store_product/add_init_store_product.h"
#include "screens/init_store_product/formula_materials_editor.h"
#include "screens/init_store_product/raw_material_form.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "util/money_text.h"
#include "components/number_entry.h"
#include "theme/app_fonts.h"
#include "db/purchase_store.h"
#include "db/raw_material_store.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// Compared letter for letter with a line's unit. A match gives the line a decimal field, another
// unit a plus and minus stepper; save makes the same comparison to find a line's count field, so
// both places have to agree.
const QString kKilo = QStringLiteral("کیلو");

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("factorCard"));
    return frame;
}

QLineEdit* amountField(const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(42);
    NumberEntry::attach(field, numberentry::toman());
    return field;
}

QLineEdit* plainField(const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(42);
    return field;
}

// Turns "1,250,000" into 1250000. Text that is empty, not a number or too large for 64 bits gives
// 0, which save refuses as a line price.
qint64 amountOf(const QString& text) {
    bool ok = false;
    const qint64 value = QString(text).remove(QLatin1Char(',')).toLongLong(&ok);
    return ok ? value : 0;
}

// A quantity as the stock lines write it: a whole number with ".0".
QString realForm(double value) {
    return jsonnum::realText(value);
}

}  // namespace

QDate AddNewStoreInitFactor::firstDueDate() {
    return JalaliDatePicker::fromJalali(1385, 8, 1);
}

QDate AddNewStoreInitFactor::lastDueDate() {
    return JalaliDatePicker::fromJalali(1450, 9, 1);
}

AddNewStoreInitFactor::AddNewStoreInitFactor(DB& db, ConnectingState* connection, QWidget* parent)
    : QWidget(parent), _db(db), _connection(connection), _wait(new ServerAnswerWait(this)) {
    setLayoutDirection(Qt::RightToLeft);
    // The rules find their widgets by object name, so a name set further down is what gives a
    // label or frame its look, and renaming it there alone loses the style. The arguments are
    // positional: %6 is the primary colour, used for the badge and the line total.
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        setStyleSheet(
            QStringLiteral(
                "QLabel#factorTitle, QLabel#factorHeading, QLabel#lineName, QLabel#totalValue"
                " { color: %1; font-weight: bold; }"
                "QLabel#factorMuted { color: %2; }"
                "QFrame#factorCard { background: %3; border: 1px solid %4; border-radius: 14px; }"
                "QFrame#factorLine { background: %5; border-radius: 12px; }"
                "QLabel#factorBadge { background: %6; color: %7; border-radius: 8px;"
                " padding: 2px 8px; }"
                "QLabel#lineTotal { color: %6; font-weight: bold; }"
                "QScrollArea#factorScroll, QScrollArea#factorScroll > QWidget > QWidget"
                " { background: transparent; }")
                .arg(colours.title.name(), colours.bodyMedium.name(),
                     colours.surface.name(QColor::HexArgb), colours.divider.name(QColor::HexArgb),
                     colours.inputFill.name(QColor::HexArgb), colours.primary.name(),
                     colours.onPrimary.name()));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 12);
    column->setSpacing(8);

    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("افزودن فاکتور خرید مواد اولیه"), this);
    title->setObjectName(QStringLiteral("factorTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font = AppFonts::scaled(font, 1.2);
    title->setFont(font);
    auto* addMaterial = new QToolButton(this);
    addMaterial->setObjectName(QStringLiteral("defineMaterial"));
    addMaterial->setToolTip(QStringLiteral("تعریف ماده اولیه جدید"));
    addMaterial->setAutoRaise(true);
    addMaterial->setIconSize(QSize(26, 26));
    AppTheme::whenApplied(addMaterial, [addMaterial](const ThemeColors& colours) {
        addMaterial->setIcon(
            materialIcon(QStringLiteral("add_circle"), IconStyle::Outlined, 26, colours.primary));
    });
    connect(addMaterial, &QToolButton::clicked, this, &AddNewStoreInitFactor::openAddMaterial);
    bar->addSpacing(36);
    bar->addWidget(title, 1);
    bar->addWidget(addMaterial);
    column->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("factorScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(2, 4, 2, 4);
    body->setSpacing(12);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // 1. Material search.
    auto* searchCard = card(content);
    auto* searchBox = new QVBoxLayout(searchCard);
    searchBox->setContentsMargins(12, 12, 12, 12);
    _productSearch =
        formulaparts::searchField(QStringLiteral("جستجو و افزودن ماده اولیه..."), searchCard);
    searchBox->addWidget(_productSearch);
    body->addWidget(searchCard);
    // The query callback fills _filteredMaterials, and the row builder and the picked handler then
    // index into it. Code that replaces the list has to close the picker first, as openAddMaterial
    // does before its reload.
    _productPicker = new SuggestionList(
        _productSearch,
        [this](const QString& query) {
            _filteredMaterials = filterProducts(query);
            return int(_filteredMaterials.size());
        },
        [this](int index) { return _materialRow(_filteredMaterials.at(index)); },
        QStringLiteral("ماده اولیه‌ای با این مشخصات یافت نشد"));
    connect(_productPicker, &SuggestionList::picked, this,
            [this](int index) { onSelectProduct(_filteredMaterials.at(index)); });

    // 2. Lines.
    auto* linesCard = card(content);
    auto* linesColumn = new QVBoxLayout(linesCard);
    linesColumn->setContentsMargins(12, 12, 12, 12);
    linesColumn->setSpacing(8);
    auto* linesHead = new QHBoxLayout;
    auto* linesHeading = new QLabel(QStringLiteral("مواد اولیه فاکتور"), linesCard);
    linesHeading->setObjectName(QStringLiteral("factorHeading"));
    _linesBadge = new QLabel(linesCard);
    _linesBadge->setObjectName(QStringLiteral("factorBadge"));
    linesHead->addWidget(linesHeading, 1);
    linesHead->addWidget(_linesBadge);
    linesColumn->addLayout(linesHead);
    _linesBox = new QVBoxLayout;
    _linesBox->setSpacing(8);
    linesColumn->addLayout(_linesBox);
    body->addWidget(linesCard);

    // 3. Invoice number and supplier.
    auto* invoiceCard = card(content);
    auto* invoiceColumn = new QVBoxLayout(invoiceCard);
    invoiceColumn->setContentsMargins(12, 12, 12, 12);
    _factorCode = plainField(QStringLiteral("شماره فاکتور خرید"), invoiceCard);
    invoiceColumn->addWidget(_factorCode);
    _providerField = plainField(
        QStringLiteral("انتخاب یا جستجوی تامین‌کننده..."), invoiceCard);
    auto* person = new QAction(_providerField);
    AppTheme::whenApplied(person, [person](const ThemeColors& colours) {
        person->setIcon(
            materialIcon(QStringLiteral("person"), IconStyle::Outlined, 20, colours.icon));
    });
    _providerField->addAction(person, QLineEdit::LeadingPosition);
    // An emptied field forgets the picked supplier. Other edits keep the id, because
    // _namedProviderId compares it with the name again at save time and passes over it when the
    // two no longer belong together.
    connect(_providerField, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) {
            _selectedProviderId = 0;  // the clear button
        }
    });
    invoiceColumn->addWidget(_providerField);
    body->addWidget(invoiceCard);
    _providerPicker = new SuggestionList(
        _providerField,
        [this](const QString& query) {
            _filteredProviders = filterProviders(query);
            return int(_filteredProviders.size());
        },
        [this](int index) { return _providerRow(_filteredProviders.at(index)); },
        QStringLiteral("تامین‌کننده‌ای یافت نشد"));
    connect(_providerPicker, &SuggestionList::picked, this,
            [this](int index) { onSelectProvider(_filteredProviders.at(index)); });

    // 4. Cheque or debt.
    auto* chequeCard = card(content);
    auto* chequeColumn = new QVBoxLayout(chequeCard);
    chequeColumn->setContentsMargins(12, 12, 12, 12);
    _chequeSwitch = new QCheckBox(QStringLiteral("ثبت اطلاعات چک یا بدهی"), chequeCard);
    _chequeSwitch->setObjectName(QStringLiteral("chequeSwitch"));
    chequeColumn->addWidget(_chequeSwitch);
    _chequeFields = new QWidget(chequeCard);
    auto* chequeGrid = new QVBoxLayout(_chequeFields);
    chequeGrid->setContentsMargins(0, 4, 0, 0);
    _checkSerial = plainField(QStringLiteral("شماره سریال چک"), _chequeFields);
    _checkPrice = amountField(QStringLiteral("مبلغ چک (تومان)"), _chequeFields);
    // Mirrors the hold of the cheque amount for heldEntry. Unlike the line fields, this field
    // lives as long as the form, so there is no hold to put back.
    connect(NumberEntry::of(_checkPrice), &NumberEntry::holdChanged, this,
            [this](const std::optional<QString>& message) { _checkPriceHold = message; });
    _dueDate = plainField(QStringLiteral("تاریخ سررسید چک"), _chequeFields);
    // Typing is shut off so that the date comes through setDueDate, which writes the shown text
    // and _storedDueDate together; the event filter turns a click on the field into the picker.
    _dueDate->setReadOnly(true);
    auto* calendar = new QAction(_dueDate);
    AppTheme::whenApplied(calendar, [calendar](const ThemeColors& colours) {
        calendar->setIcon(
            materialIcon(QStringLiteral("calendar_month"), IconStyle::Outlined, 20, colours.icon));
    });
    _dueDate->addAction(calendar, QLineEdit::LeadingPosition);
    _dueDate->installEventFilter(this);
    _description = plainField(QStringLiteral("توضیحات اختیاری"), _chequeFields);
    _description->setMaxLength(100);
    auto* pair1 = new QHBoxLayout;
    pair1->addWidget(_checkSerial);
    pair1->addWidget(_checkPrice);
    chequeGrid->addLayout(pair1);
    chequeGrid->addWidget(_dueDate);
    chequeGrid->addWidget(_description);
    // toggled fires on a change, not for the initial state, so the fields are hidden by hand to
    // match the unticked switch.
    _chequeFields->setVisible(false);
    chequeColumn->addWidget(_chequeFields);
    // Switching off folds the fields away without clearing them.
    connect(_chequeSwitch, &QCheckBox::toggled, _chequeFields, &QWidget::setVisible);
    body->addWidget(chequeCard);

    // 5. Totals.
    auto* totalsCard = card(content);
    auto* totals = new QVBoxLayout(totalsCard);
    totals->setContentsMargins(12, 12, 12, 12);
    auto totalRow = [&](const QString& label, QLabel** value) {
        auto* row = new QHBoxLayout;
        auto* caption = new QLabel(label, totalsCard);
        caption->setObjectName(QStringLiteral("factorMuted"));
        *value = new QLabel(totalsCard);
        (*value)->setObjectName(QStringLiteral("totalValue"));
        row->addWidget(caption, 1);
        row->addWidget(*value);
        totals->addLayout(row);
    };
    totalRow(QStringLiteral("تعداد کل اقلام"), &_totalQuantityLabel);
    totalRow(QStringLiteral("مبلغ نهایی فاکتور"), &_totalLabel);
    body->addWidget(totalsCard);
    body->addStretch(1);

    _saveButton = new QPushButton(QStringLiteral("ثبت و ذخیره فاکتور"), this);
    _saveButton->setObjectName(QStringLiteral("saveFactor"));
    _saveButton->setFixedHeight(52);
    auto* inside = new QHBoxLayout(_saveButton);
    _busyIndicator = new BusyIndicator(24, _saveButton);
    _busyIndicator->hide();
    inside->addWidget(_busyIndicator, 0, Qt::AlignCenter);
    AppTheme::whenApplied(_busyIndicator, [this](const ThemeColors& colours) {
        _busyIndicator->setColor(colours.onPrimary);
    });
    connect(_saveButton, &QPushButton::clicked, this, &AddNewStoreInitFactor::save);
    column->addWidget(_saveButton);

    // Subscribed from construction, not from the moment of sending: events that arrive before a
    // save are dropped by _onAnswer, as _sent is empty. The handle is kept so that _onAnswer can
    // cancel it after the matching answer.
    _answer = constants::newService().on(
        busevent::addInitCheckFinalMessage, [this](const QVariantMap& data) { _onAnswer(data); },
        this);
    // Writes to the badge, the lines box and the total labels, so it has to come after all of them
    // are created.
    _rebuildLines();
    getData();
}

// Reads both lists afresh and drops the filtering. It runs at construction and after the new
// material sheet closes, so that a material defined there can be found. Lines already on the
// invoice keep the name, unit and stock they copied when picked.
void AddNewStoreInitFactor::getData() {
    _providers = PurchaseStore(_db).getAllStoreProviders();
    _materials = RawMaterialStore(_db).getAllStoreInitProducts();
    _filteredProviders = _providers;
    _filteredMaterials = _materials;
}

namespace {

// Keeps the items whose name contains the query, in their own order; an empty query gives the
// whole list, with no upper limit. The names are lower-cased here, so the query has to come
// lower-cased from queryOf: "ug" finds "Sugar".
template <class T>
QList<T> filterByName(const QList<T>& all, const QString& query) {
    const QString wanted = SuggestionList::queryOf(query);
    if (wanted.isEmpty()) {
        return all;
    }
    QList<T> hits;
    for (const T& item : all) {
        if (item.name.toLower().contains(wanted)) {
            hits.append(item);
        }
    }
    return hits;
}

}  // namespace

QList<StoreInitProduct> AddNewStoreInitFactor::filterProducts(const QString& query) const {
    return filterByName(_materials, query);
}

QList<StoreProvider> AddNewStoreInitFactor::filterProviders(const QString& query) const {
    return filterByName(_providers, query);
}

// Keeps one line per material, matched by id and not by name. A new material is appended with
// count 1; one already on the invoice has its count raised and keeps its place in the list.
void AddNewStoreInitFactor::onSelectProduct(const StoreInitProduct& material) {
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    _productPicker->close();
    _productSearch->clear();
    _productPicker->close();
    for (int i = 0; i < _lines.size(); ++i) {
        if (_lines[i].productId == material.id) {
            // Picked again: the person's next entry of the count, which ends its hold.
            purchase::plus(_lines[i]);
            _rebuildLines();
            showInfo(this,
                     QStringLiteral("تعداد ") + material.name + QStringLiteral(" افزایش یافت"), 2);
            return;
        }
    }
    ProductCheckModel line;
    line.productId = material.id;
    line.productName = material.name;
    line.productUnit = material.unit;
    line.productCount = material.count;
    line.count = 1;
    // The material's known price is offered as the starting price. Without one the line starts at
    // 0, its price field shows the hint, and save refuses the invoice until a price is entered.
    line.productionPrice = material.price > 0 ? material.price : 0;
    _lines.append(line);
    _rebuildLines();
    showSuccess(this, material.name + QStringLiteral(" به فاکتور اضافه شد"), 2);
}

// Keeps the id besides the name, because two suppliers can share a name. The picker closes after
// the text is set, so the change of text cannot leave it open.
void AddNewStoreInitFactor::onSelectProvider(const StoreProvider& provider) {
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    _selectedProviderId = provider.id;
    _providerField->setText(provider.name);
    _providerPicker->close();
}

void AddNewStoreInitFactor::removeLine(int index) {
    if (index >= 0 && index < _lines.size()) {
        _lines.removeAt(index);
        _rebuildLines();
    }
}

// Just the sign of delta counts: 3 makes the same single plus call as 1, and 0 takes the minus
// branch. The rebuild follows because the count label and the minus colour are fixed when a row is
// built.
void AddNewStoreInitFactor::stepLine(int index, int delta) {
    if (index < 0 || index >= _lines.size()) {
        return;
    }
    ProductCheckModel& line = _lines[index];
    if (delta > 0) {
        purchase::plus(line);
    } else {
        purchase::minus(line, true);  // the stepper never goes below 1
    }
    _rebuildLines();
}

// Refreshes the totals without a rebuild, which would discard the field the person is typing in.
// An infinite or NaN count is stored as 0, so it cannot spread into the totals; save then reports
// it as a zero count.
void AddNewStoreInitFactor::setLineCount(int index, double count) {
    if (index >= 0 && index < _lines.size()) {
        _lines[index].count = std::isfinite(count) ? count : 0.0;
        _refreshTotals();
    }
}

void AddNewStoreInitFactor::setLinePrice(int index, qint64 price) {
    if (index >= 0 && index < _lines.size()) {
        _lines[index].productionPrice = price;
        _refreshTotals();
    }
}

void AddNewStoreInitFactor::updateFactor() {
    _totals = rawmaterial::purchaseTotals(_lines);
}

// Recomputes _totals first, then writes them to the labels. _lineTotals runs parallel to _lines
// once _rebuildLines has made the rows, and the double bound keeps the loop inside both. A line's
// own sum is hidden while its price or count is 0: count 2 with price 0 shows no sum.
void AddNewStoreInitFactor::_refreshTotals() {
    updateFactor();
    _totalQuantityLabel->setText(realForm(_totals.quantity));
    _totalLabel->setText(moneytext::groupDigits(_totals.total) + QStringLiteral(" تومان"));
    for (int i = 0; i < _lines.size() && i < _lineTotals.size(); ++i) {
        const ProductCheckModel& line = _lines.at(i);
        _lineTotals[i]->setVisible(line.productionPrice > 0 && line.count > 0);
        _lineTotals[i]->setText(QStringLiteral("جمع کل قلم: ") +
                                moneytext::groupDigits(rawmaterial::lineAmount(line)) +
                                QStringLiteral(" تومان"));
    }
}

// Throws away the row widgets and makes them again from _lines, so whatever must survive, such as
// a field's hold, has to be stored in the line.
void AddNewStoreInitFactor::_rebuildLines() {
    while (QLayoutItem* item = _linesBox->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The click that led here can come from a button in this very row, so the row is
            // deleted later, when control is back in the event loop. Hiding it at once keeps old
            // and new rows from showing together.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These point into the rows just discarded. They must be empty before _lineBox appends to them
    // again, or line i would find the field of an old row.
    _lineTotals.clear();
    _countFields.clear();
    _priceFields.clear();
    _linesBadge->setText(QString::number(_lines.size()) + QStringLiteral(" آیتم"));
    if (_lines.isEmpty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("noLines"));
        auto* box = new QVBoxLayout(empty);
        auto* icon = new QLabel(empty);
        icon->setAlignment(Qt::AlignCenter);
        AppTheme::whenApplied(icon, [icon](const ThemeColors& colours) {
            icon->setPixmap(materialPixmap(QStringLiteral("inventory_2"), IconStyle::Outlined, 40,
                                           colours.bodyMedium));
        });
        auto* first = new QLabel(
            QStringLiteral(
                "هنوز ماده اولیه‌ای به فاکتور اضافه نشده است"),
            empty);
        auto* second =
            new QLabel(QStringLiteral("از کادر بالا نام ماده اولیه را جستجو و انتخاب کنید"), empty);
        second->setObjectName(QStringLiteral("factorMuted"));
        for (QLabel* l : {icon, first, second}) {
            l->setAlignment(Qt::AlignCenter);
            box->addWidget(l);
        }
        _linesBox->addWidget(empty);
    } else {
        for (int i = 0; i < _lines.size(); ++i) {
            _linesBox->addWidget(_lineBox(i));
        }
    }
    _refreshTotals();
}

// Makes the row for one line and adds its widgets to the lists: a sum label and a price field for
// any line, a count field for a weighed one alone. It must therefore be called for the lines in
// order, after the lists are cleared. The handlers capture the index, not the line, and hold good
// until the next rebuild.
QWidget* AddNewStoreInitFactor::_lineBox(int index) {
    const ProductCheckModel& line = _lines.at(index);
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("factorLine"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);

    auto* head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(line.productName, box);
    name->setObjectName(QStringLiteral("lineName"));
    name->setTextFormat(Qt::PlainText);
    auto* stock = new QLabel(QStringLiteral("موجودی فعلی انبار: ") + realForm(line.productCount) +
                                 QLatin1Char(' ') + line.productUnit,
                             box);
    stock->setObjectName(QStringLiteral("factorMuted"));
    texts->addWidget(name);
    texts->addWidget(stock);
    head->addLayout(texts, 1);
    auto* remove = new QToolButton(box);
    remove->setObjectName(QStringLiteral("removeLine"));
    remove->setToolTip(QStringLiteral("حذف از فاکتور"));
    remove->setAutoRaise(true);
    AppTheme::whenApplied(remove, [remove](const ThemeColors& colours) {
        remove->setIcon(
            materialIcon(QStringLiteral("delete"), IconStyle::Outlined, 22, colours.danger));
    });
    connect(remove, &QToolButton::clicked, this, [this, index] { removeLine(index); });
    head->addWidget(remove);
    column->addLayout(head);

    auto* inputs = new QHBoxLayout;
    inputs->setSpacing(10);
    auto* countLabel = new QLabel(QStringLiteral("تعداد / مقدار:"), box);
    countLabel->setObjectName(QStringLiteral("factorMuted"));
    inputs->addWidget(countLabel);
    if (line.productUnit == kKilo) {
        auto* amount = new DecimalField(box);
        amount->setObjectName(QStringLiteral("lineCount"));
        amount->setPlaceholderText(QStringLiteral("مقدار (کیلو)"));
        amount->setAlignment(Qt::AlignCenter);
        amount->setMinimumHeight(40);
        // Filled before valueChanged is connected, so the filling is not written back to the line.
        // A new line with count 1 shows "1.0"; a count of 0 leaves the field empty, with its hint
        // visible.
        amount->setText(line.count > 0 ? realForm(line.count) : QString());
        _countFields.append(amount);
        connect(amount, &DecimalField::valueChanged, this,
                [this, index](double value) { setLineCount(index, value); });
        _keepHold(amount, index, &ProductCheckModel::countHold);
        inputs->addWidget(amount, 1);
        auto* suffix = new QLabel(kKilo, box);
        inputs->addWidget(suffix);
    } else {
        auto* plus = new QToolButton(box);
        plus->setObjectName(QStringLiteral("linePlus"));
        auto* value = new QLabel(
            QString::number(qint64(line.count)) + QLatin1Char(' ') + line.productUnit, box);
        value->setAlignment(Qt::AlignCenter);
        auto* minus = new QToolButton(box);
        minus->setObjectName(QStringLiteral("lineMinus"));
        // Changes the colour alone; the button stays clickable and stepLine holds the count. The
        // value can be fixed here, because each step rebuilds the row.
        const bool canLower = line.count > 1;
        AppTheme::whenApplied(plus, [plus, minus, canLower](const ThemeColors& colours) {
            plus->setIcon(
                materialIcon(QStringLiteral("add"), IconStyle::Round, 20, colours.primary));
            minus->setIcon(materialIcon(QStringLiteral("remove"), IconStyle::Round, 20,
                                        canLower ? colours.danger : colours.bodyMedium));
        });
        connect(plus, &QToolButton::clicked, this, [this, index] { stepLine(index, 1); });
        connect(minus, &QToolButton::clicked, this, [this, index] { stepLine(index, -1); });
        inputs->addWidget(plus);
        inputs->addWidget(value, 1);
        inputs->addWidget(minus);
    }
    column->addLayout(inputs);

    auto* priceLabel = new QLabel(QStringLiteral("قیمت خرید واحد (فی)"), box);
    priceLabel->setObjectName(QStringLiteral("factorMuted"));
    column->addWidget(priceLabel);
    auto* priceRow = new QHBoxLayout;
    auto* price = amountField(QStringLiteral("مثال: 50,000"), box);
    price->setObjectName(QStringLiteral("linePrice"));
    // The price goes in before textChanged is connected and before the hold is restored, so
    // filling the field neither calls setLinePrice nor wipes a hold kept in the line.
    if (line.productionPrice >= 1) {
        price->setText(moneytext::groupDigits(line.productionPrice));
    }
    _priceFields.append(price);
    connect(price, &QLineEdit::textChanged, this,
            [this, index](const QString& text) { setLinePrice(index, amountOf(text)); });
    _keepHold(price, index, &ProductCheckModel::priceHold);
    priceRow->addWidget(price, 1);
    priceRow->addWidget(new QLabel(QStringLiteral("تومان"), box));
    column->addLayout(priceRow);

    auto* lineTotal = new QLabel(box);
    lineTotal->setObjectName(QStringLiteral("lineTotal"));
    column->addWidget(lineTotal);
    _lineTotals.append(lineTotal);
    return box;
}

// hold is a pointer to a member, so the same steps serve countHold and priceHold. Restoring comes
// before connecting, so that putting the hold back is not reported to the line once more.
void AddNewStoreInitFactor::_keepHold(QLineEdit* field, int index,
                                      std::optional<QString> ProductCheckModel::*hold) {
    // The line keeps the field's hold, and the field rebuilt for the line takes it back.
    NumberEntry::holdAs(field, _lines.at(index).*hold);
    connect(NumberEntry::of(field), &NumberEntry::holdChanged, this,
            [this, index, hold](const std::optional<QString>& message) {
                if (index < _lines.size()) {
                    _lines[index].*hold = message;
                }
            });
}

// Gives the first held message, going through the lines in order with count before price, and the
// cheque last. save walks the lines in the same order to find the field that belongs to the
// message, so a change of order here has to be made there too.
std::optional<QString> AddNewStoreInitFactor::heldEntry() const {
    for (const ProductCheckModel& line : _lines) {
        if (line.countHold) {
            return line.countHold;
        }
        if (line.priceHold) {
            return line.priceHold;
        }
    }
    // The cheque's amount holds only while the cheque is asked for.
    return _chequeSwitch->isChecked() ? _checkPriceHold : std::nullopt;
}

QWidget* AddNewStoreInitFactor::_materialRow(const StoreInitProduct& material) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(material.name, row);
    name->setTextFormat(Qt::PlainText);
    // With its width hint ignored, a long name gives way and the price and stock chips keep their
    // room.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(name, 1);
    if (material.price > 0) {
        auto* price =
            new QLabel(moneytext::groupDigits(material.price) + QStringLiteral(" ت"), row);
        price->setObjectName(QStringLiteral("suggestionChip"));
        line->addWidget(price);
    }
    auto* stock = new QLabel(
        QStringLiteral("موجودی: ") + realForm(material.count) + QLatin1Char(' ') + material.unit,
        row);
    stock->setObjectName(QStringLiteral("suggestionChip"));
    line->addWidget(stock);
    return row;
}

QWidget* AddNewStoreInitFactor::_providerRow(const StoreProvider& provider) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(row);
    AppTheme::whenApplied(icon, [icon](const ThemeColors& colours) {
        icon->setPixmap(
            materialPixmap(QStringLiteral("business"), IconStyle::Outlined, 20, colours.icon));
    });
    auto* name = new QLabel(provider.name, row);
    name->setTextFormat(Qt::PlainText);
    line->addWidget(icon);
    line->addWidget(name, 1);
    return row;
}

// Sets the shown and the stored form of the same day together. For 20 March 2024 the field gets
// the Jalali date, the first day of 1403, while storedDueDate is handed 2024, 3 and 20. An invalid
// date leaves both as they were.
void AddNewStoreInitFactor::setDueDate(const QDate& date) {
    if (!date.isValid()) {
        return;
    }
    _dueDate->setText(datetext::writeJalaliUnpadded(date));
    _storedDueDate = rawmaterial::storedDueDate(date.year(), date.month(), date.day());
}

bool AddNewStoreInitFactor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _dueDate && event->type() == QEvent::MouseButtonRelease) {
        showJalaliDatePicker(this, Clock::system().now().date(), firstDueDate(), lastDueDate(),
                             [self = QPointer(this)](std::optional<QDate> date) {
                                 if (self && date) {
                                     self->setDueDate(*date);
                                 }
                             });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AddNewStoreInitFactor::mousePressEvent(QMouseEvent* event) {
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    _productPicker->close();
    _providerPicker->close();
    QWidget::mousePressEvent(event);
}

// Stops before touching anything when the access gate refuses. The pickers close first because the
// reload afterwards replaces the lists their rows index into. The reload does not look at the
// sheet's result, so it happens without a new material too.
void AddNewStoreInitFactor::openAddMaterial() {
    if (!accessgate::allow(this, GatedAction::InitPurchaseAddMaterial)) {
        return;
    }
    _productPicker->close();
    _providerPicker->close();
    BottomSheetOptions options;
    options.height = window()->height() * 0.95;
    customModalBottomSheet(
        this, new AddInitStoreProduct(_connection),
        [self = QPointer(this)](const QVariant&) {
            if (self) {
                self->getData();
            }
        },
        options);
}

// Turns the name in the field into an id, with 0 for an empty or unknown name. The picked id is
// tried first to tell namesakes apart: if suppliers 4 and 9 share a name and 9 was picked, the
// answer is 9; with nothing picked it is whichever comes first in the list. If the name was
// changed after picking, the second loop finds the supplier now named.
qint64 AddNewStoreInitFactor::_namedProviderId(const QString& name) const {
    if (name.isEmpty()) {
        return 0;
    }
    // The picked supplier while the field still names it; else the supplier the field names.
    for (const StoreProvider& provider : _providers) {
        if (provider.id == _selectedProviderId && provider.name == name) {
            return provider.id;
        }
    }
    for (const StoreProvider& provider : _providers) {
        if (provider.name == name) {
            return provider.id;
        }
    }
    return 0;
}

// Runs in four stages: held fields, the entries, the connection, then the sending. A failed check
// shows one message and returns, so the person sees one problem at a time. Sending does not finish
// the purchase: the form stays open and busy until _onAnswer or the time-out.
void AddNewStoreInitFactor::save() {
    if (_busy || _saving) {
        return;
    }
    // A held field shows a figure the person did not type: nothing is bought until they edit
    // it. The lines say so, not the fields, which are made again as lines come and go (only
    // weighed lines have a count field; every line has a price field).
    if (const std::optional<QString> held = heldEntry()) {
        QLineEdit* field = _checkPrice;
        // _countFields has entries for weighed lines alone, so weighed counts those passed so far.
        // With a weighed, a counted and again a weighed line, a held count on the third is at
        // position 1 in _countFields, while its price is at position 2 in _priceFields. With no
        // held line, field stays the cheque amount.
        for (int i = 0, weighed = 0; i < _lines.size(); ++i) {
            const ProductCheckModel& line = _lines.at(i);
            if (line.countHold || line.priceHold) {
                field = line.countHold ? _countFields.value(weighed) : _priceFields.value(i);
                break;
            }
            weighed += line.productUnit == kKilo ? 1 : 0;
        }
        field ? NumberEntry::say(field, *held) : showError(this, *held, 3);
        return;
    }
    // _saving covers this call, _busy the wait for the answer that outlasts it. The guard resets
    // _saving on the early returns as well, so a refused save can be tried again.
    _saving = true;
    const auto done = qScopeGuard([this] { _saving = false; });
    try {
        const bool cheque = _chequeSwitch->isChecked();
        const QString providerName = _providerField->text().trimmed();
        if (_factorCode->text().isEmpty()) {
            showError(this, QStringLiteral("شماره فاکتور را وارد کنید"), 3);
            return;
        }
        // Tested in this order, and the first empty field is reported. The conditions are worked
        // out even with the cheque switched off, but count just when it is on.
        const std::pair<bool, const char*> chequeChecks[] = {
            {_checkPrice->text().isEmpty(), "مبلغ چک را وارد کنید"},
            {_checkSerial->text().isEmpty(), "شماره سریال چک را وارد کنید"},
            {_dueDate->text().isEmpty(), "تاریخ پاس شدن چک را وارد کنید"},
        };
        for (const auto& [fails, message] : chequeChecks) {
            if (cheque && fails) {
                showError(this, QString::fromUtf8(message), 3);
                return;
            }
        }
        // A supplier is optional: an empty field passes and later gives id 0. A name is looked up
        // in the database, not in the _providers list loaded earlier, and the outcome is used
        // after the line checks.
        const bool providerKnown = _providerField->text().isEmpty() ||
                                   PurchaseStore(_db).doesStoreProviderExistByName(providerName);
        bool zeroPrice = false;
        bool zeroCount = false;
        for (const ProductCheckModel& line : std::as_const(_lines)) {
            // Written as a negation so that NaN, which is not greater than 0, counts as zero too;
            // count <= 0 would let it through.
            zeroCount = zeroCount || !(line.count > 0);
            zeroPrice = zeroPrice || line.productionPrice <= 0;
        }
        if (_lines.isEmpty()) {
            showError(
                this,
                QStringLiteral(
                    "هیچ ماده اولیه‌ای برای این فاکتور خرید ثبت نشده است."),
                4);
            return;
        }
        if (zeroPrice) {
            showError(this, QStringLiteral("قیمت خرید یکی از اقلام وارد نشده یا صفر است"), 4);
            return;
        }
        if (zeroCount) {
            showError(this, QStringLiteral("تعداد یا مقدار یکی از مواد اولیه صفر است."), 3);
            return;
        }
        if (!providerKnown) {
            showError(
                this,
                QStringLiteral(
                    "نام تامین کننده در لیست تامین‌کنندگان یافت نشد"),
                4);
            return;
        }
        if (!rawMaterialLinkOnline(this, _connection)) {
            showError(this, QStringLiteral("ارتباط با سرور برقرار نیست"), 4);
            return;
        }
        rawmaterial::PurchaseMessage purchase;
        purchase.lines = _lines;
        purchase.factorCode = _factorCode->text().trimmed();
        purchase.providerId = _namedProviderId(providerName);
        // The cheque fields are copied even with the switch off; hasCheck tells whether they were
        // asked for.
        purchase.hasCheck = cheque;
        purchase.checkSerial = _checkSerial->text().trimmed();
        purchase.checkPrice = QString(_checkPrice->text()).remove(QLatin1Char(',')).trimmed();
        purchase.checkDescription = _description->text().trimmed();
        purchase.checkDate = _storedDueDate;
        // The busy state, _sent and the wait are in place before the message leaves. An answer
        // that came during invoke would otherwise find _sent empty and be dropped, and the wait
        // would run to its time-out.
        _setBusy(true);
        // What was sent stays: its answer after the time-out is still this sheet's.
        _sent = purchase;
        _wait->start([this] {
            _setBusy(false);
            showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
        });
        constants::newService().invoke(
            busevent::sendMessage,
            {{QStringLiteral("message"), rawmaterial::purchaseMessage(purchase)}});
    } catch (...) {
        // Undoes the preparations, whichever of them had been reached, so the form can be used
        // again and no answer is matched with a purchase that failed to go out.
        _wait->end();
        _sent.reset();
        _setBusy(false);
        showError(this, QStringLiteral("خطای نامشخص رخ داد لطفا با پشتیبان تماس بگیرید"), 3);
    }
}

// The caption is emptied because the indicator sits in the middle of the button; the one written
// back has to match the constructor's.
void AddNewStoreInitFactor::_setBusy(bool busy) {
    _busy = busy;
    _saveButton->setEnabled(!busy);
    _busyIndicator->setVisible(busy);
    _saveButton->setText(busy ? QString() : QStringLiteral("ثبت و ذخیره فاکتور"));
}

void AddNewStoreInitFactor::_onAnswer(const QVariantMap& event) {
    // Another device's purchase (or one this sheet did not send) leaves it waiting.
    if (!_sent || !rawmaterial::purchaseEventMatches(event, *_sent)) {
        return;
    }
    // Ending the wait keeps the time-out message from appearing after success; cancelling the
    // subscription keeps a second answer from closing the sheet again.
    _wait->end();
    _setBusy(false);
    _answer.cancel();
    _productPicker->close();
    _providerPicker->close();
    // The success message is shown on the window, fetched before the sheet closes, because this
    // form goes away with the sheet.
    QWidget* context = window();
    // The count is passed on as it came in the event; without that key the result holds an invalid
    // QVariant.
    CustomModalBottomSheet::closeEnclosing(
        this, QVariantMap{{QStringLiteral("newCount"), event.value(QStringLiteral("newCount"))}});
    showSuccess(context, QStringLiteral("فاکتور خرید جدید ثبت شد"), 3);
}
