/*
 * Builds the sheet that makes units of one product from stored raw materials. Opening it reads the
 * product's formula into _lines, with each material's stock and amount per unit, and lays out the
 * fields for a count and a sale price. A change of either goes through calculateInvoice, which
 * rewrites the summary. Applying checks the need against the stock stored at that moment, keeps a
 * copy of what was sent and sends a production message; the approval event is then compared with
 * that copy, and a match closes the sheet with the count. Stock events from elsewhere refresh the
 * material cards meanwhile.
 */
#include "screens/init_store_product/add_product_count_from_init.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/decimal_field.h"
#include "components/show_message.h"
#include "components/thousands_separator_input_formatter.h"
#include "constants.h"
#include "db/db.h"
#include "models/formula_text.h"
#include "models/raw_material_rules.h"
#include "providers/connecting_state.h"
#include "screens/auth/busy_indicator.h"
#include "screens/init_store_product/formula_materials_editor.h"
#include "screens/init_store_product/raw_material_form.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/json_number.h"
#include "util/money_text.h"
#include "components/number_entry.h"
#include "theme/app_fonts.h"
#include "db/product_store.h"
#include "db/raw_material_store.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Compared for exact equality with the product's unit in _buildReady: a match gives a decimal
// field for the count, anything else the whole-number stepper.
const QString kKilo = QStringLiteral("کیلو");

// The look comes from the object name alone: the constructor's stylesheet selects
// QFrame#productionCard, so a renamed frame loses its background and border.
QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("productionCard"));
    return frame;
}

// Plain text is set because these labels also carry stored units, which would otherwise be read as
// rich text if they held markup.
QLabel* muted(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("productionMuted"));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// An amount or stock as the cards write it: a whole number without a fraction, else its real form.
QString plainNumber(double value) {
    // The bound sits just under 2^53 (about 9.007e15), so the cast to qint64 is exact and cannot
    // overflow. Infinity passes the trunc test but fails the bound, and NaN fails the first test,
    // so neither reaches the cast. Examples: 3.0 gives "3" and 2.5 gives "2.5"; 15 digits also
    // hide binary residue, so 0.1 + 0.2 gives "0.3".
    return value == std::trunc(value) && std::fabs(value) < 9.0e15
               ? QString::number(qint64(value))
               : QString::number(value, 'g', 15);
}

}  // namespace

AddProductCountFromInit::AddProductCountFromInit(DB& db, qint64 productId,
                                                 ConnectingState* connection, QWidget* parent)
    : QWidget(parent),
      _db(db),
      _productId(productId),
      _connection(connection),
      _wait(new ServerAnswerWait(this)) {
    setLayoutDirection(Qt::RightToLeft);
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        // Surface and divider are written as HexArgb because name() without a format drops the
        // alpha, and a translucent colour would turn opaque. The arguments fill %1 to %6 in order,
        // so a new colour has to keep that order.
        setStyleSheet(
            QStringLiteral(
                "QLabel#productionTitle, QLabel#productionHeading, QLabel#productCardName,"
                " QLabel#lineName, QLabel#summaryValue { color: %1; font-weight: bold; }"
                "QLabel#productionMuted, QLabel#formulaMuted { color: %2; }"
                "QFrame#productionCard, QFrame#formulaLine { background: %3; border: 1px solid"
                " %4; border-radius: 14px; }"
                "QLabel#formulaCost { color: %5; }"
                "QLabel#profitValue { color: %6; font-weight: bold; }"
                "QScrollArea#productionScroll, QScrollArea#productionScroll > QWidget > QWidget"
                " { background: transparent; }")
                .arg(colours.title.name(), colours.bodyMedium.name(),
                     colours.surface.name(QColor::HexArgb), colours.divider.name(QColor::HexArgb),
                     colours.danger.name(), colours.success.name()));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 12);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("افزودن موجودی از مواد اولیه"), this);
    title->setObjectName(QStringLiteral("productionTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font = AppFonts::scaled(font, 1.2);
    title->setFont(font);
    column->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("productionScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    // The layout is set on the content before setWidget, as QScrollArea requires for the content
    // to be shown. getData and _buildReady later fill this same layout.
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(2, 2, 2, 2);
    _body->setSpacing(12);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    _apply = new QPushButton(QStringLiteral("اعمال افزایش موجودی"), this);
    _apply->setObjectName(QStringLiteral("applyProduction"));
    _apply->setFixedHeight(52);
    // The layout inside the button centres the spinner over it; _setSubmitting clears the button's
    // text while the spinner shows, so the two do not overlap.
    auto* inside = new QHBoxLayout(_apply);
    _busy = new BusyIndicator(24, _apply);
    _busy->hide();
    inside->addWidget(_busy, 0, Qt::AlignCenter);
    AppTheme::whenApplied(
        _busy, [this](const ThemeColors& colours) { _busy->setColor(colours.onPrimary); });
    connect(_apply, &QPushButton::clicked, this, &AddProductCountFromInit::apply);
    column->addWidget(_apply);

    // This listener decides whether an approval belongs to this sheet's own production. The loop
    // below subscribes to the same event again for another purpose: any approved production may
    // have changed the stock shown here.
    _approval = constants::newService().on(
        busevent::approvedEditInitProductCount,
        [this](const QVariantMap& data) { _onApproved(data); }, this);
    // Materials bought, edited, deleted with their purchase or used by another production, on
    // any device: the sheet shows what is stored.
    for (const QString& event :
         {busevent::approvedUpdateInitStoreProduct, busevent::approvedEditInitProductCount,
          busevent::addInitCheckFinalMessage, busevent::deleteInitCheckFinalMessage,
          busevent::editDeleteInitCheck}) {
        _stockSubscriptions.push_back(constants::newService().on(
            event, [this](const QVariantMap&) { _followStoredStock(); }, this));
    }
    // Comes last because both outcomes of getData add widgets to _body, which has to exist by
    // then.
    getData();
}

// Uses the same stock check as apply, but only for the stock figures it returns. A failed read
// leaves the cards and _lines as they were rather than showing zeros.
void AddProductCountFromInit::_followStoredStock() {
    if (_lines.isEmpty()) {
        return;
    }
    QList<RawMaterialStore::MaterialUse> uses;
    for (const StoreInitProduct& line : std::as_const(_lines)) {
        // An amount of zero asks for nothing, so the call serves as a plain read of each
        // material's stock.
        uses.append({line.id, 0.0});
    }
    const RawMaterialStore::MaterialTake take = RawMaterialStore(_db).checkMaterialTake(uses);
    if (take.read) {
        _showStock(take.stock);
    }
}

// Writes the stock into _lines and onto the cards. Labels are matched by position, not by id, so
// _stockLabels must keep the order of _lines. Only count, the stock, changes here; inFormulaCount,
// the need per unit, stays as the formula gave it.
void AddProductCountFromInit::_showStock(const QHash<qint64, double>& stock) {
    for (int i = 0; i < _lines.size(); ++i) {
        StoreInitProduct& line = _lines[i];
        // A material gone from the store has none left.
        line.count = stock.value(line.id, 0.0);
        if (i < _stockLabels.size()) {
            _stockLabels.at(i)->setText(QStringLiteral("موجودی انبار: ") + plainNumber(line.count) +
                                        QLatin1Char(' ') + line.unit);
        }
    }
}

// Fills _lines and _body without clearing them first, so it is meant to run once per sheet; a
// second run would add the materials and cards again.
void AddProductCountFromInit::getData() {
    if (!RawMaterialStore(_db).existsStoreInitProductFormulaByMainProductId(_productId)) {
        _hasFormula = false;
        _loading = false;
        // The label has no parent at first; adding it to _body hands it to the scroll content. No
        // price field or summary is built on this path, which is why calculateInvoice and apply
        // test those pointers before using them.
        auto* none = new QLabel(QStringLiteral("هیچ فرمولی برای این محصول ثبت نشده است"));
        none->setObjectName(QStringLiteral("productionMuted"));
        none->setAlignment(Qt::AlignCenter);
        _body->addStretch(1);
        _body->addWidget(none);
        _body->addStretch(1);
        return;
    }
    _product = ProductStore(_db).getProductById(_productId);
    const auto formula =
        RawMaterialStore(_db).getStoreInitProductFormulaByMainProductId(_productId);
    if (formula) {
        // A text that is no list, or an entry without an id or amount, gives fewer lines; the
        // sheet never waits on it.
        const formulatext::FormulaReading reading =
            formulatext::readFormulaText(formula->allInitProduct);
        for (const formulatext::FormulaEntry& entry : reading.entries) {
            if (!entry.initProductId || !entry.count || !std::isfinite(*entry.count)) {
                continue;
            }
            std::optional<StoreInitProduct> material =
                RawMaterialStore(_db).getStoreInitProductById(*entry.initProductId);
            // A material the store no longer holds gets no line, so the cost and the cards are
            // built from materials that could be read at opening.
            if (!material) {
                continue;
            }
            // Joins the two sources: name, unit, price and stock come from the store, the amount
            // per unit from the formula. With a formula amount of 0.5, making 10 units asks the
            // stock check for 5.
            material->inFormulaCount = *entry.count;
            _lines.append(*material);
        }
    }
    // Worked out once, from the prices read at opening. Later stock events change count but not
    // price, so the read-only cost field and the message sent by apply carry the same figure.
    _unitCost = rawmaterial::unitCost(_lines);
    _loading = false;
    _buildReady();
}

void AddProductCountFromInit::_buildReady() {
    QWidget* parent = _body->parentWidget();
    if (_product) {
        QString image = _product->image;
        // A path that does not begin with http is put behind the site address. When both sides
        // bring a slash, one is dropped: a base ending in "/" with "/img/a.png" keeps a single
        // slash. An empty image stays empty instead of becoming the bare address.
        if (!image.isEmpty() && !image.startsWith(QStringLiteral("http"))) {
            QString base = constants::siteAPI();
            if (base.endsWith(QLatin1Char('/')) && image.startsWith(QLatin1Char('/'))) {
                base.chop(1);
            }
            image = base + image;
        }
        StoreProducts shown = *_product;
        _body->addWidget(formulaparts::productCard(shown, image, nullptr, parent));
    }

    auto* input = card(parent);
    auto* inputColumn = new QVBoxLayout(input);
    inputColumn->setContentsMargins(14, 12, 14, 12);
    auto* heading = new QLabel(QStringLiteral("تعداد افزایش موجودی"), input);
    heading->setObjectName(QStringLiteral("productionHeading"));
    inputColumn->addWidget(heading);
    // Just one of _countField and _stepperValue is created, so code that uses them must allow for
    // null. A product that could not be read also gets the stepper.
    const bool kilo = _product && _product->unit == kKilo;
    if (kilo) {
        _countField = new DecimalField(input);
        _countField->setObjectName(QStringLiteral("productionCount"));
        _countField->setPlaceholderText(QStringLiteral("0.0"));
        _countField->setAlignment(Qt::AlignCenter);
        _countField->setMinimumHeight(44);
        connect(_countField, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (text.isEmpty()) {
                setCount(0.0);
                return;
            }
            bool ok = false;
            const double value = text.toDouble(&ok);
            if (ok) {
                setCount(value);  // a lone "-" or "." leaves the figures as they were
            }
        });
        inputColumn->addWidget(_countField);
    } else {
        auto* stepper = new QHBoxLayout;
        auto* minus = new QToolButton(input);
        minus->setObjectName(QStringLiteral("countMinus"));
        auto* plus = new QToolButton(input);
        plus->setObjectName(QStringLiteral("countPlus"));
        // One callback colours both buttons. It is tied to plus and also touches minus, which
        // holds because both are children of the same card and live as long as it does.
        AppTheme::whenApplied(plus, [plus, minus](const ThemeColors& colours) {
            plus->setIcon(
                materialIcon(QStringLiteral("add"), IconStyle::Round, 22, colours.primary));
            minus->setIcon(
                materialIcon(QStringLiteral("remove"), IconStyle::Round, 22, colours.danger));
        });
        _stepperValue = new QLabel(QStringLiteral("0"), input);
        _stepperValue->setObjectName(QStringLiteral("summaryValue"));
        _stepperValue->setAlignment(Qt::AlignCenter);
        connect(minus, &QToolButton::clicked, this, [this] { stepCount(-1); });
        connect(plus, &QToolButton::clicked, this, [this] { stepCount(1); });
        stepper->addWidget(minus);
        stepper->addWidget(_stepperValue, 1);
        stepper->addWidget(plus);
        inputColumn->addLayout(stepper);
    }
    auto* prices = new QHBoxLayout;
    auto* saleColumn = new QVBoxLayout;
    saleColumn->addWidget(muted(QStringLiteral("قیمت فروش (تومان)"), input));
    _price = new QLineEdit(input);
    _price->setObjectName(QStringLiteral("salePrice"));
    _price->setMinimumHeight(42);
    NumberEntry::attach(_price, numberentry::toman());
    // The sale price has no member of its own: calculateInvoice and apply read the field's text
    // each time, so this signal only needs to trigger the recalculation.
    connect(_price, &QLineEdit::textChanged, this, [this] { calculateInvoice(); });
    saleColumn->addWidget(_price);
    auto* costColumn = new QVBoxLayout;
    costColumn->addWidget(muted(QStringLiteral("قیمت تمام شده ۱ واحد"), input));
    auto* cost = new QLineEdit(moneytext::groupDigits(_unitCost), input);
    cost->setObjectName(QStringLiteral("unitCost"));
    cost->setReadOnly(true);
    cost->setMinimumHeight(42);
    costColumn->addWidget(cost);
    prices->addLayout(saleColumn, 1);
    prices->addLayout(costColumn, 1);
    inputColumn->addLayout(prices);
    _body->addWidget(input);

    for (const StoreInitProduct& line : std::as_const(_lines)) {
        auto* box = new QFrame(parent);
        box->setObjectName(QStringLiteral("formulaLine"));
        auto* lineColumn = new QVBoxLayout(box);
        lineColumn->setContentsMargins(14, 10, 14, 10);
        auto* name = new QLabel(line.name, box);
        name->setObjectName(QStringLiteral("lineName"));
        name->setTextFormat(Qt::PlainText);
        lineColumn->addWidget(name);
        auto* facts = new QHBoxLayout;
        QLabel* stock = muted(QStringLiteral("موجودی انبار: ") + plainNumber(line.count) +
                                  QLatin1Char(' ') + line.unit,
                              box);
        stock->setObjectName(QStringLiteral("materialStock"));
        // Appended once per line, in the order of _lines; _showStock finds the label to update by
        // that index.
        _stockLabels.append(stock);
        facts->addWidget(stock);
        facts->addWidget(muted(QStringLiteral("نیاز هر واحد: ") + plainNumber(line.inFormulaCount) +
                                   QLatin1Char(' ') + line.unit,
                               box));
        facts->addWidget(muted(QStringLiteral("هزینه واحد: ") + moneytext::groupDigits(line.price) +
                                   QStringLiteral(" ت"),
                               box));
        lineColumn->addLayout(facts);
        // A list of one line gives this material's share of the unit cost, by the same rule that
        // gives _unitCost for the whole formula.
        auto* inFormula = new QLabel(QStringLiteral("هزینه در فرمول: ") +
                                         moneytext::groupDigits(rawmaterial::unitCost({line})) +
                                         QStringLiteral(" ت"),
                                     box);
        inFormula->setObjectName(QStringLiteral("formulaCost"));
        lineColumn->addWidget(inFormula);
        _body->addWidget(box);
    }

    auto* summary = card(parent);
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(14, 12, 14, 12);
    auto* summaryTitle = new QLabel(QStringLiteral("خلاصه سفارش"), summary);
    summaryTitle->setObjectName(QStringLiteral("productionHeading"));
    summaryColumn->addWidget(summaryTitle);
    summaryColumn->addWidget(muted(QStringLiteral("نمای کلی هزینه و سود تولید"), summary));
    // Adds one label and value pair to the summary and hands the value label back through the
    // pointer, so calculateInvoice can fill it later. The labels start empty.
    auto row = [&](const QString& label, QLabel** value, const char* objectName) {
        auto* line = new QHBoxLayout;
        line->addWidget(muted(label, summary), 1);
        *value = new QLabel(summary);
        (*value)->setObjectName(QLatin1String(objectName));
        line->addWidget(*value);
        summaryColumn->addLayout(line);
    };
    row(QStringLiteral("تعداد تولید"), &_summaryCount, "summaryValue");
    row(QStringLiteral("هزینه تولید"), &_summaryCost, "summaryValue");
    row(QStringLiteral("سود فروش"), &_summaryProfit, "profitValue");
    _body->addWidget(summary);
    _body->addStretch(1);
    // Runs after the summary rows exist, so the labels show figures for the starting count at
    // once.
    calculateInvoice();
}

// Takes the value as it is, negative ones included; the refusal of such counts sits in apply, so
// the summary can follow the typing.
void AddProductCountFromInit::setCount(double count) {
    _count = count;
    calculateInvoice();
}

// Only the sign of delta matters: above zero adds one unit, otherwise one is taken off. At 0 the
// minus button changes nothing, so the stepper does not go below zero.
void AddProductCountFromInit::stepCount(int delta) {
    if (delta > 0) {
        _count += 1;
    } else if (_count > 0) {
        _count -= 1;
    }
    calculateInvoice();
}

QString AddProductCountFromInit::_countText() const {
    return plainNumber(_count);
}

// The one place where cost, profit and their labels are renewed, so whatever changes _count or the
// price must end here. Cost comes first because the profit is worked out from it. Testing
// _summaryCount covers all three summary labels, since _buildReady creates them together.
void AddProductCountFromInit::calculateInvoice() {
    _productionCost = rawmaterial::productionCost(_lines, _count);
    _saleProfit =
        rawmaterial::saleProfit(_count, _price ? _price->text() : QString(), _productionCost);
    if (_stepperValue) {
        _stepperValue->setText(QString::number(jsonnum::roundToInt(_count)));
    }
    if (_summaryCount) {
        _summaryCount->setText(_countText());
        _summaryCost->setText(moneytext::groupDigits(_productionCost) + QStringLiteral(" تومان"));
        _summaryProfit->setText(moneytext::groupDigits(_saleProfit) + QStringLiteral(" تومان"));
    }
}

// Checks run in order: a send under way or a refused field, then count, price, stock and
// connection. Each failure returns before _setSubmitting, so the button stays usable and the
// entries are kept for another try.
void AddProductCountFromInit::apply() {
    if (_submitting || NumberEntry::anyRefused(this)) {
        return;
    }
    // Nothing is made of a count of zero, a negative count (it would raise the raw stock) or one
    // that is no finite number.
    if (!std::isfinite(_count) || _count <= 0) {
        showError(this, QStringLiteral("تعداد افزایش موجودی را وارد کنید"), 3);
        return;
    }
    const QString price = _price ? _price->text() : QString();
    if (price.isEmpty() || price == QStringLiteral("0")) {
        showError(this, QStringLiteral("قیمت فروش را وارد کنید"), 3);
        return;
    }
    // The bound is the materials' stock stored now: another production or a deleted purchase
    // may have used them since the sheet opened.
    QList<RawMaterialStore::MaterialUse> uses;
    for (const StoreInitProduct& line : std::as_const(_lines)) {
        // The need is the amount per unit times the count: 0.25 per unit for 12 units asks for 3.
        uses.append({line.id, line.inFormulaCount * _count});
    }
    const RawMaterialStore::MaterialTake take = RawMaterialStore(_db).checkMaterialTake(uses);
    // A failed read is kept apart from a shortage: it stops the production too, but asks for
    // another try instead of naming a material.
    if (!take.read) {
        showError(this, QStringLiteral("موجودی مواد اولیه خوانده نشد؛ دوباره تلاش کنید"), 3);
        return;
    }
    // Shown before the shortage is reported, so the cards already carry the stock the refusal is
    // based on.
    _showStock(take.stock);
    if (take.shortId) {
        const auto shortOne =
            std::find_if(_lines.cbegin(), _lines.cend(),
                         [&](const StoreInitProduct& line) { return line.id == *take.shortId; });
        showError(this,
                  QStringLiteral("موجودی ماده اولیه ") +
                      (shortOne != _lines.cend() ? shortOne->name : QString()) +
                      QStringLiteral(" کافی نیست"),
                  4);
        return;
    }
    if (!rawMaterialLinkOnline(this, _connection)) {
        showError(this, QStringLiteral("ارتباط با سرور برقرار نیست"), 3);
        return;
    }
    // The submitting flag and the sent copies are set before the message goes out, because
    // _onApproved ignores an approval while nothing is pending and compares it with those copies.
    _setSubmitting(true);
    // Copies are needed because only the button is disabled during the wait: the count can still
    // be edited, and stock events rewrite _lines. If 5 was sent and the field then changed to 6,
    // the approval is still matched against 5, and 5 is what the sheet returns.
    _sentCount = _count;
    _sentLines = _lines;
    // The time-out frees the button but keeps the subscription and the sent copies, so a late
    // approval can still be recognised and close the sheet.
    _wait->start([this] {
        _setSubmitting(false);
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
    constants::newService().invoke(
        busevent::sendMessage,
        {{QStringLiteral("message"),
          rawmaterial::productionMessage(_productId, price, _unitCost, _count, _lines)}});
}

void AddProductCountFromInit::_setSubmitting(bool submitting) {
    _submitting = submitting;
    _apply->setEnabled(!submitting);
    _busy->setVisible(submitting);
    _apply->setText(submitting ? QString() : QStringLiteral("اعمال افزایش موجودی"));
}

void AddProductCountFromInit::_onApproved(const QVariantMap& event) {
    // Another device's production, or another product's, leaves this sheet waiting. Its own after
    // the time-out is still its own: the units were made.
    if ((!_submitting && !_wait->timedOut()) ||
        !rawmaterial::productionEventMatches(event, _productId, _sentCount, _sentLines)) {
        return;
    }
    _wait->end();
    // Cancelled before closing, so a repeat of the event cannot close the sheet or report the
    // count a second time.
    _approval.cancel();
    // The key "count" is the one openAddProductCountFromInit reads from the result. A false return
    // means no enclosing sheet was closed, so the button is released and an error shown.
    if (!CustomModalBottomSheet::closeEnclosing(
            this, QVariantMap{{QStringLiteral("count"), _sentCount}})) {
        _setSubmitting(false);
        showError(this, QStringLiteral("خطای نامشخصی رخ داد."), 3);
    }
}

// Opens the sheet and reports through done: the count made after a matched approval, or nullopt
// when the sheet closes without a readable one. done may be empty, and is then not called.
void openAddProductCountFromInit(DB& db, QWidget* context, qint64 productId,
                                 std::function<void(std::optional<double>)> done) {
    BottomSheetOptions options;
    if (context && context->window()) {
        // The sheet takes 86% of the window's height, so a 1000 pixel window gives 860. Without a
        // context the default height of the options stays.
        options.height = context->window()->height() * 0.86;
    }
    customModalBottomSheet(
        context, new AddProductCountFromInit(db, productId),
        [done = std::move(done)](const QVariant& result) {
            if (!done) {
                return;
            }
            // An invalid result turns into an empty map, so reading it needs no guard of its own.
            // A result of {"count": 2.5} passes 2.5 on to done.
            const QVariantMap map = result.toMap();
            const auto count = jsonnum::readReal(map.value(QStringLiteral("count")));
            done(result.isValid() && count ? count : std::nullopt);
        },
        options);
}
