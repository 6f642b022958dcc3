/*
 * Shows one supplier's purchase records with a chart, totals, filters and a list of cards. A read
 * runs on a worker and ends in _loaded, which keeps the full list and the chart and then applies
 * the filter in force. Both filters start again from _full, write _shown and _totals, and go
 * through _showContent, so cards and sums describe the same records. Sheets and forms open through
 * replaceable function members; a record or rename result is applied in place, while a new
 * purchase causes a full read.
 */
#include "screens/store_provider/store_provider_detail.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/jalali_date_picker.h"
#include "components/sale_follower.h"
#include "components/show_message.h"
#include "components/splash_screen.h"
#include "db/db.h"
#include "platform/clock.h"
#include "screens/components/page_back_button.h"
#include "screens/store_products/add_new_store_factor.h"
#include "screens/store_provider/check_detail.h"
#include "screens/store_provider/check_init_detail.h"
#include "screens/store_provider/edit_store_provider.h"
#include "screens/store_provider/provider_chart.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "db/purchase_store.h"
#include "db/db_record_helpers.h"
#include "util/worker_result.h"

#include <QAction>
#include <QChartView>
#include <QDebug>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Chips and badges take their colours from the page's one style sheet (a sheet per card would
// be parsed once per card).
QLabel* chip(const QString& text, const QString& kind, QWidget* parent) {
    // The kind must match a selector in the constructor's sheet: open, paid, none or init. It is
    // set before the label is first shown, because a style sheet does not follow later property
    // changes by itself.
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("statusChip"));
    label->setProperty("chip", kind);
    return label;
}

// Any state other than kOpen and kPaid becomes none, so each record gets a kind that the sheet has
// a rule for.
QString chipKind(qint64 isPassed) {
    return isPassed == StoreCheck::kOpen   ? QStringLiteral("open")
           : isPassed == StoreCheck::kPaid ? QStringLiteral("paid")
                                           : QStringLiteral("none");
}

// Returns #AARRGGBB, the form in which a Qt style sheet takes transparency. The input's own alpha
// is replaced, not multiplied.
QString faint(quint32 argb, double alpha = 0.12) {
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(alpha);
    return c.name(QColor::HexArgb);
}

}  // namespace

// The order of the steps matters. The function members are set before the read, since _read calls
// now and an empty std::function throws. _build comes before the chart callback and the read,
// since both end in widgets that it creates. The default hooks capture the DB and not the page, so
// the DB must outlive them.
StoreProviderDetail::StoreProviderDetail(DB& db, const QString& name, qint64 providerId,
                                         PurchasePorts ports, QWidget* parent)
    : QWidget(parent), _db(db), _ports(ports.completed(db)), _name(name), _providerId(providerId) {
    setObjectName(QStringLiteral("StoreProviderDetail"));
    setLayoutDirection(Qt::RightToLeft);
    purchaseui::styleScreen(this);
    AppTheme::whenApplied(this, [this](const ThemeColors& c) {
        QString sheet = styleSheet();
        // The names are turned back into the same constants that chipKind starts from, so a new
        // state needs a change in both places. Without a rule here its chip would have no colour
        // or padding of its own.
        for (const QString& kind :
             {QStringLiteral("open"), QStringLiteral("paid"), QStringLiteral("none")}) {
            const quint32 colour =
                suppliers::statusChip(kind == QLatin1String("open")   ? StoreCheck::kOpen
                                      : kind == QLatin1String("paid") ? StoreCheck::kPaid
                                                                      : StoreCheck::kNone)
                    .colour;
            sheet += QStringLiteral(
                         "QLabel[chip=\"%1\"] { color: %2; background: %3; "
                         "border-radius: 9px; padding: 2px 8px; }")
                         .arg(kind, QColor::fromRgba(colour).name(), faint(colour));
        }
        // These rules take theme colours, not status colours. As the sheet is set on the page, it
        // also reaches cards made later, which need just the right property.
        sheet += QStringLiteral(
                     "QLabel[chip=\"init\"] { color: %1; background: %2; "
                     "border-radius: 9px; padding: 2px 8px; }"
                     "QLabel[badge=\"true\"] { color: %3; background: %4; "
                     "border-radius: 10px; font-weight: bold; padding: 0 6px; }")
                     .arg(c.bodyMedium.name(), faint(c.bodyMedium.rgba()), c.primary.name(),
                          faint(c.primary.rgba(), 0.1));
        setStyleSheet(sheet);
    });
    now = [] { return Clock::system().now(); };
    // The hook takes the whole record and not just its id, because checkType decides which of the
    // two detail sheets the id belongs to.
    openRecordSheet = [&db = _db](QWidget* context, const StoreCheck& record,
                                  std::function<void(const QVariant&)> closed) {
        if (record.checkType == QLatin1String("init"))
            openCheckInitDetail(db, context, record.id, std::move(closed));
        else
            openCheckDetail(db, context, record.id, std::move(closed));
    };
    openPurchaseEntry = [&db = _db](QWidget* context, const QString& n, qint64 id,
                                    std::function<void()> closed) {
        // The entry's own opener checks that this device may enter purchases.
        return openAddNewStoreFactor(db, context, n, id,
                                     [closed = std::move(closed)](const QVariant&) {
                                         if (closed)
                                             closed();
                                     });
    };
    openRenameForm = [&db = _db](QWidget* context, const QString& n, qint64 id,
                                 std::function<void(const QVariant&)> closed) {
        openEditStoreProvider(db, context, n, id, std::move(closed));
    };
    pickRange = [](QWidget* context, std::function<void(std::optional<QPair<QDate, QDate>>)> done) {
        const QDate today = Clock::system().now().date();
        showJalaliDateRangePicker(context, today, today, JalaliDatePicker::fromJalali(1385, 8, 1),
                                  JalaliDatePicker::fromJalali(1450, 9, 1), std::move(done));
    };
    _build();
    AppTheme::whenApplied(_chartPanel, [this](const ThemeColors&) { _showChart(); });
    // Purchases, payments and cheque edits of any device (each applied broadcast) change the
    // records and their sums: they are read again while the page lives.
    new SaleFollower(this, [this] { _read(true); });
    getData();
}

QString StoreProviderDetail::titleText() const {
    // During the first half of a rename slide this is still the old name, while shownName()
    // already gives the new one.
    return _title->text();
}

// Builds the fixed frame of the page once; later updates change texts or refill _chartBox and
// _records. The theme callbacks copy the pointers they use, since they can run after this method's
// locals are gone.
void StoreProviderDetail::_build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 8, 12, 6);
    barRow->addWidget(new PageBackButton(this, bar));
    _title = new QLabel(suppliers::cutText(_name, 21), bar);
    _title->setObjectName(QStringLiteral("detailTitle"));
    _title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 17px;"));
    // setGraphicsEffect gives the effect to the label, so the slide below can hold a bare pointer
    // to it for as long as the title lives.
    auto* opacity = new QGraphicsOpacityEffect(_title);
    opacity->setOpacity(1.0);
    _title->setGraphicsEffect(opacity);
    barRow->addWidget(_title, 1);
    auto* edit = new QToolButton(bar);
    edit->setObjectName(QStringLiteral("renameButton"));
    edit->setAutoRaise(true);
    edit->setToolTip(QStringLiteral("ویرایش نام"));
    auto* add = new QToolButton(bar);
    add->setObjectName(QStringLiteral("newPurchaseButton"));
    add->setAutoRaise(true);
    add->setToolTip(QStringLiteral("فاکتور خرید جدید"));
    AppTheme::whenApplied(bar, [edit, add](const ThemeColors& c) {
        edit->setIcon(materialIcon(QStringLiteral("edit"), IconStyle::Round, 22, c.success));
        add->setIcon(materialIcon(QStringLiteral("add_circle"), IconStyle::Round, 22, c.icon));
    });
    connect(edit, &QToolButton::clicked, this, &StoreProviderDetail::openRename);
    connect(add, &QToolButton::clicked, this, &StoreProviderDetail::openNewPurchase);
    barRow->addWidget(edit);
    barRow->addWidget(add);
    outer->addWidget(bar);

    // The title's 600 ms slide: the old name rises and fades, the new one comes up from below.
    _titleSlide = new QVariantAnimation(this);
    _titleSlide->setDuration(600);
    _titleSlide->setStartValue(0.0);
    _titleSlide->setEndValue(1.0);
    connect(_titleSlide, &QVariantAnimation::valueChanged, this,
            [this, opacity](const QVariant& v) {
                // Each half of the run is stretched to its own phase from 0 to 1. At 0.25 the old
                // name is at phase 0.5, with opacity 0.5 and 6 px below it. At 0.75 the new name
                // is at phase 0.5 too, with 6 px above it.
                const double t = v.toDouble();
                const bool second = t >= 0.5;
                // The text is swapped around the midpoint, where the opacity is close to zero, so
                // the change itself is hardly seen. The comparison keeps later frames from setting
                // the same text again.
                if (second && _title->text() != suppliers::cutText(_name, 21))
                    _title->setText(suppliers::cutText(_name, 21));
                const double phase = second ? (t - 0.5) * 2 : t * 2;
                opacity->setOpacity(second ? phase : 1.0 - phase);
                const int shift = int(12 * (second ? 1.0 - phase : phase));
                // Space below the text pushes it up and space above pushes it down, so the name
                // moves while the label stays in its layout. At 1.0 both margins are 0 again.
                _title->setContentsMargins(0, second ? shift : 0, 0, second ? 0 : shift);
            });

    // Page 0 is the spinner and page 1 the content. _read and _showContent switch by these
    // numbers, so the order of the two addWidget calls must stay.
    _stack = new QStackedWidget(this);
    auto* loadingPage = new QWidget(_stack);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->addWidget(new LoadingSpinner(loadingPage), 0, Qt::AlignCenter);
    _stack->addWidget(loadingPage);
    auto* scroll = new QScrollArea(_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    _stack->addWidget(scroll);
    outer->addWidget(_stack, 1);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(10);
    QFrame* chartPanel = purchaseui::card(content);
    _chartPanel = chartPanel;
    _chartBox = new QVBoxLayout(chartPanel);
    _chartBox->setContentsMargins(8, 8, 8, 8);
    column->addWidget(chartPanel);

    auto* cards = new QHBoxLayout;
    // Hands the amount label back through the pointer, for _showTotals to fill. Capturing by
    // reference works because the lambda is called within _build alone.
    auto infoCard = [&](const QString& icon, const QString& caption, QLabel** value) {
        QFrame* card = purchaseui::card(content);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 14, 10);
        auto* iconLabel = new QLabel(card);
        AppTheme::whenApplied(iconLabel, [iconLabel, icon](const ThemeColors& c) {
            iconLabel->setPixmap(
                materialIcon(icon, IconStyle::Round, 24, c.primary).pixmap(24, 24));
        });
        row->addWidget(iconLabel);
        auto* texts = new QVBoxLayout;
        texts->addWidget(purchaseui::mutedLabel(caption, card));
        *value = purchaseui::boldLabel(QString(), card);
        texts->addWidget(*value);
        row->addLayout(texts, 1);
        cards->addWidget(card, 1);
    };
    infoCard(QStringLiteral("shopping_bag"), QStringLiteral("هزینه خرید"), &_purchaseCard);
    infoCard(QStringLiteral("receipt_long"), QStringLiteral("هزینه چک‌ها"),
             &_chequeCard);
    column->addLayout(cards);

    column->addWidget(purchaseui::boldLabel(QStringLiteral("فیلتر گزاری"), content));
    auto* dates = new QHBoxLayout;
    auto dateField = [&](const QString& hint) {
        auto* field = new QLineEdit(content);
        field->setReadOnly(true);
        field->setPlaceholderText(hint);
        field->setMinimumHeight(42);
        field->setCursor(Qt::PointingHandCursor);
        auto* open = field->addAction(QIcon(), QLineEdit::TrailingPosition);
        AppTheme::whenApplied(field, [open](const ThemeColors& c) {
            open->setIcon(
                materialIcon(QStringLiteral("calendar_month"), IconStyle::Round, 18, c.icon));
        });
        // The icon is a small button inside the field and takes its own clicks, which the event
        // filter on the field does not see. That is why the field needs both this connection and
        // the filter.
        connect(open, &QAction::triggered, this, &StoreProviderDetail::openDatePicker);
        field->installEventFilter(this);
        dates->addWidget(field, 1);
        return field;
    };
    _fromField = dateField(QStringLiteral("از تاریخ ..."));
    _toField = dateField(QStringLiteral("تا تاریخ ..."));
    column->addLayout(dates);
    auto* pick = new QPushButton(QStringLiteral("انتخاب بازه تاریخ"), content);
    pick->setObjectName(QStringLiteral("pickRangeButton"));
    pick->setProperty("variant", QStringLiteral("outlined"));
    connect(pick, &QPushButton::clicked, this, &StoreProviderDetail::openDatePicker);
    column->addWidget(pick);

    _search = new QLineEdit(content);
    _search->setObjectName(QStringLiteral("recordSearch"));
    _search->setPlaceholderText(QStringLiteral("جستجو بر اساس سریال، توضیحات یا شناسه چک"));
    _search->setClearButtonEnabled(true);
    _search->setMinimumHeight(42);
    QAction* searchIcon = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
    AppTheme::whenApplied(_search, [searchIcon](const ThemeColors& c) {
        searchIcon->setIcon(materialIcon(QStringLiteral("search"), IconStyle::Round, 20, c.icon));
    });
    connect(_search, &QLineEdit::textChanged, this, &StoreProviderDetail::filterSearch);
    column->addWidget(_search);

    _heading = purchaseui::sectionTitle(QString(), content);
    column->addWidget(_heading);
    // Holds nothing but record cards. The button for more sits outside it, so clearing this layout
    // leaves the button alone and cardCount can return the plain item count.
    _records = new QVBoxLayout;
    _records->setSpacing(8);
    column->addLayout(_records);
    _more = new QPushButton(QStringLiteral("نمایش موارد بیشتر"), content);
    _more->setObjectName(QStringLiteral("moreButton"));
    _more->setProperty("variant", QStringLiteral("outlined"));
    connect(_more, &QPushButton::clicked, this, &StoreProviderDetail::showMore);
    column->addWidget(_more);

    QFrame* summary = purchaseui::card(content);
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(16, 12, 16, 12);
    summaryColumn->addWidget(purchaseui::sectionTitle(QStringLiteral("خلاصه سفارش"), summary));
    auto summaryRow = [&](const QString& caption, QLabel** value) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(caption, summary));
        row->addStretch(1);
        *value = purchaseui::boldLabel(QString(), summary);
        row->addWidget(*value);
        summaryColumn->addLayout(row);
    };
    summaryRow(QStringLiteral("مجموع کل هزینه های خرید:"), &_purchaseSummary);
    summaryRow(QStringLiteral("جمع کل هزینه چک ها:"), &_chequeSummary);
    column->addWidget(summary);
    column->addStretch(1);
}

void StoreProviderDetail::getData() {
    _read(false);
}

// Each call takes the next number in _run, and a result counts only if no later call was made. If
// read 4 is still running when a broadcast starts read 5, the result of 4 is dropped, even when it
// arrives last.
void StoreProviderDetail::_read(bool quiet) {
    if (!quiet) {
        _loading = true;
        _stack->setCurrentIndex(0);
    }
    const int run = ++_run;
    // The time is taken on the page's own thread and copied into the worker's lambda together with
    // the id. That lambda must not use the page, which can change while it runs.
    const QDateTime at = now();
    workerresult::onResult(
        this,
        dbrecords::readOnWorker(_db,
                                [at, providerId = _providerId](QSqlDatabase connection) {
                                    const ReadResult<QList<StoreCheck>> read =
                                        PurchaseStore::readStoreChecks(connection, providerId);
                                    // Copies, line sums, totals and chart in one pass, on the
                                    // worker.
                                    if (!read.ok) {
                                        suppliers::DetailData failed;
                                        failed.ok = false;
                                        failed.error = read.error;
                                        return failed;
                                    }
                                    return suppliers::detailData(read.value, at);
                                }),
        [this, run](const suppliers::DetailData& data) {
            if (run == _run)
                _loaded(data);
        });
}

// Ends both loud and quiet reads. _loading has to be cleared before the filters are applied,
// because filterSearch returns at once while it is set and the spinner would stay. The chart is
// drawn here because the filters leave it alone: it comes from the whole read, not from the
// filtered part.
void StoreProviderDetail::_loaded(const suppliers::DetailData& data) {
    if (!data.ok) {
        qDebug().noquote() << "supplier purchases:" << data.error;
        showError(this, QStringLiteral("خطایی در بارگزاری اطلاعات رخ داد"), 3);
    }
    _full = data.full;
    _chart = data.chart;
    _loading = false;
    _showChart();
    // The filters in force stay so over a reload.
    if (_range) {
        // The range goes before the typed text: filterSearch clears it, so a range that is still
        // set was picked after the last search that ran.
        filterDate(_range->first, _range->second);
    } else if (!_search->text().isEmpty()) {
        filterSearch(_search->text());
    } else {
        // Without a filter the records appear in the reverse of the order read, with the totals
        // the worker has already summed. _full keeps the order of the read.
        _shown = data.full;
        std::reverse(_shown.begin(), _shown.end());
        _totals = data.totals;
        _showContent();
    }
}

void StoreProviderDetail::_showContent() {
    // Callers must have set both _shown and _totals, since this only draws them and then leaves
    // the spinner page.
    _showTotals();
    _showRecords();
    _stack->setCurrentIndex(1);
}

void StoreProviderDetail::_showTotals() {
    _purchaseCard->setText(suppliers::amountWithUnit(_totals.purchase));
    _chequeCard->setText(suppliers::amountWithUnit(_totals.cheques));
    _purchaseSummary->setText(suppliers::amountPlain(_totals.purchase));
    _chequeSummary->setText(suppliers::amountPlain(_totals.cheques));
    _heading->setText(QStringLiteral("همه فاکتور های ") + suppliers::cutText(_name, 40));
}

void StoreProviderDetail::_showChart() {
    // takeAt gives up the layout item, but deleting that item does not delete its widget. Without
    // the first delete the old chart would remain a child of the panel.
    while (QLayoutItem* item = _chartBox->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _chartBox->addWidget(buildProviderChart(_chart, ProviderChartSpec::forDetail(), _chartPanel));
}

int StoreProviderDetail::cardCount() const {
    return _records->count();
}

// Rebuilds the cards from the start of _shown. With 120 records and a step of 50 the first pass
// makes 50 cards, the next 100, then 120; at a limit of 150 the button is hidden, because 150 is
// not below 120.
void StoreProviderDetail::_showRecords() {
    while (QLayoutItem* item = _records->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int count = std::min<int>(_limit, int(_shown.size()));
    for (int i = 0; i < count; ++i) _records->addWidget(_recordCard(_shown.at(i)));
    _more->setVisible(_limit < _shown.size());
}

// The tap keeps the id and not the record, because _shown may be replaced while the card exists.
// openRecord looks the record up again.
QWidget* StoreProviderDetail::_recordCard(const StoreCheck& r) {
    const qint64 id = r.id;
    auto* card = new purchaseui::TapCard([this, id] { openRecord(id); }, _records->parentWidget());
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* badge = new QLabel(QString::number(r.id), card);
    badge->setMinimumSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setProperty("badge", true);
    row->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A record with a cheque state shows its code and due date; one without shows its factor code
    // and price, with 0 for a missing price.
    if (r.isPassed != StoreCheck::kNone) {
        texts->addWidget(purchaseui::boldLabel(r.code, card));
        texts->addWidget(purchaseui::mutedLabel(QStringLiteral("موعود: ") + r.date, card));
    } else {
        texts->addWidget(purchaseui::boldLabel(r.factorCode, card));
        texts->addWidget(
            purchaseui::mutedLabel(suppliers::amountWithUnit(r.finalPrice.value_or(0.0)), card));
    }
    // Qt mirrors a plain AlignRight in a right-to-left widget, which would put the texts on the
    // left. AlignAbsolute keeps them on the right.
    for (int i = 0; i < texts->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(texts->itemAt(i)->widget()))
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    row->addLayout(texts, 1);
    auto* side = new QVBoxLayout;
    side->setSpacing(4);
    side->addWidget(purchaseui::mutedLabel(r.addedDate, card), 0, Qt::AlignLeft);
    auto* chips = new QHBoxLayout;
    chips->addWidget(chip(suppliers::statusChip(r.isPassed).text, chipKind(r.isPassed), card));
    if (r.checkType == QLatin1String("init"))
        chips->addWidget(chip(QStringLiteral("مواد اولیه"), QStringLiteral("init"), card));
    side->addLayout(chips);
    row->addLayout(side);
    return card;
}

bool StoreProviderDetail::eventFilter(QObject* watched, QEvent* event) {
    // A press on either read-only date field opens the range picker.
    if ((watched == _fromField || watched == _toField) &&
        event->type() == QEvent::MouseButtonRelease) {
        openDatePicker();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A search replaces a range filter and does not narrow it, as it runs over _full again. During a
// loud read it does nothing; _loaded reads the field itself when no range is in force.
void StoreProviderDetail::filterSearch(const QString& text) {
    if (_loading)
        return;
    _range.reset();
    _shown = suppliers::searchRecords(_full, text);
    _totals = suppliers::totalsOf(_shown);
    _showContent();
}

// Keeps the range so that _loaded can apply it to a fresh list. Text in the search field stays
// there but has no effect until it is changed.
void StoreProviderDetail::filterDate(const QDate& from, const QDate& to) {
    _range = qMakePair(from, to);
    _shown = suppliers::recordsBetween(_full, from, to);
    _totals = suppliers::totalsOf(_shown);
    _loading = false;
    _showContent();
}

void StoreProviderDetail::showMore() {
    // Neither a filter nor a reload resets the limit, so a list opened up to 150 stays open that
    // far. The sums cover all of _shown and need no update here.
    _limit += kStep;
    _showRecords();
}

void StoreProviderDetail::openDatePicker() {
    // The picker may answer after the page is gone; the QPointer is then null and nothing happens.
    // An answer without a range leaves the fields and the filter as they were.
    QPointer<StoreProviderDetail> self(this);
    pickRange(this, [self](std::optional<QPair<QDate, QDate>> range) {
        if (!self || !range)
            return;
        self->_fromField->setText(datetext::writeJalaliUnpadded(range->first));
        self->_toField->setText(datetext::writeJalaliUnpadded(range->second));
        if (!range->first.isValid() || !range->second.isValid()) {
            showError(self, QStringLiteral("بازه تاریخی انتخاب شده اشتباه است"), 3);
            return;
        }
        self->filterDate(range->first, range->second);
    });
}

void StoreProviderDetail::openRecord(qint64 checkId) {
    // A record that has been filtered away in the meantime is not found and opens nothing. The
    // return after the hook matters too: its callback can change _shown, and the loop must not go
    // on over a changed list.
    for (const StoreCheck& r : std::as_const(_shown)) {
        if (r.id != checkId)
            continue;
        QPointer<StoreProviderDetail> self(this);
        openRecordSheet(this, r, [self](const QVariant& result) {
            if (self)
                self->applyRecordResult(result);
        });
        return;
    }
}

// Both lists are passed on, so that a later filter over _full agrees with what is shown now. A
// false answer means there is nothing to redraw. The chart keeps its points until the next read.
void StoreProviderDetail::applyRecordResult(const QVariant& result) {
    if (!suppliers::applyRecordResult(_full, _shown, result))
        return;
    // The totals follow the records listed, also after a payment or a deletion.
    _totals = suppliers::totalsOf(_shown);
    _showContent();
}

void StoreProviderDetail::openNewPurchase() {
    QPointer<StoreProviderDetail> self(this);
    openPurchaseEntry(this, _name, _providerId, [self] {
        if (self)
            self->getData();
    });
}

void StoreProviderDetail::openRename() {
    QPointer<StoreProviderDetail> self(this);
    openRenameForm(this, _name, _providerId, [self](const QVariant& result) {
        if (self)
            self->applyRename(result);
    });
}

void StoreProviderDetail::applyRename(const QVariant& result) {
    // A result that is not a map turns into an empty one, newName is then invalid, and the type
    // check below ends the method without a change.
    const QVariantMap map = result.toMap();
    const QVariant newName = map.value(QStringLiteral("newName"));
    if (newName.typeId() != QMetaType::QString)
        return;
    // A rename of another supplier is not this page's.
    if (map.contains(QStringLiteral("providerId")) && !suppliers::namesProvider(map, _providerId))
        return;
    // The name must be set before the slide starts, because the slide reads _name when it swaps
    // the title. The heading is written directly, as no _showContent follows.
    _name = newName.toString();
    _heading->setText(QStringLiteral("همه فاکتور های ") + suppliers::cutText(_name, 40));
    // start() does nothing on a running animation, so a second rename within the 600 ms needs the
    // stop to begin again from 0.
    _titleSlide->stop();
    _titleSlide->start();
}
