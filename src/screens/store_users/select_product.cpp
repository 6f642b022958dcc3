/*
 * Lets the user pick one product and a number of its buyers, then hands both back as the result of
 * the sheet it sits in. Typing restarts a single-shot timer; when it fires, filterNow fills _hits
 * from the product list and opens the suggestions, and a picked row reaches choose as an index
 * into those hits. confirm checks the input and closes the sheet with the chosen id and the limit.
 * The suggestion list reads _hits directly, so the hits must be in place before it opens.
 */
#include "screens/store_users/select_product.h"

#include "components/number_entry.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "components/suggestion_list.h"
#include "models/group_sms_rules.h"
#include "providers/notifier_store_products.h"
#include "screens/auth/auth_ports.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QList<StoreProducts> SelectProduct::matching(const QList<StoreProducts>& products,
                                             const QString& text) {
    // An empty needle is contained in every string, so empty text would match the first products
    // of the list; filterNow returns before calling this with one. Only letter case is evened out,
    // so spaces in the text count.
    const QString needle = text.toLower();
    QList<StoreProducts> hits;
    for (const StoreProducts& product : products) {
        if (product.name.toLower().contains(needle) || product.kID.toLower().contains(needle)) {
            hits.append(product);
            if (hits.size() >= kMaxHits) {
                break;
            }
        }
    }
    return hits;
}

SelectProduct::SelectProduct(std::function<QList<StoreProducts>()> products, QWidget* parent)
    : QWidget(parent), _products(std::move(products)) {
    setObjectName(QStringLiteral("SelectProduct"));
    setLayoutDirection(Qt::RightToLeft);
    // The shared list is looked up at each search and not here, because window() may still change
    // while this widget is being placed in its sheet. With no lookup or no shared notifier the
    // search runs over an empty list.
    if (!_products) {
        _products = [this]() -> QList<StoreProducts> {
            const RootHolderLookup& lookup = rootHolderLookup();
            NotifierStoreProducts* shared = lookup.products ? lookup.products(window()) : nullptr;
            return shared ? shared->productList() : QList<StoreProducts>();
        };
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 14, 22, 16);
    column->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("انتخاب بر اساس فروش محصول"), this);
    QFont font = title->font();
    font.setBold(true);
    font = AppFonts::scaled(font, 1.15);
    title->setFont(font);
    column->addWidget(title);
    column->addWidget(new QLabel(QStringLiteral("جستجو بر اساس نام محصول"), this));
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("productSearch"));
    _search->setMinimumHeight(44);
    column->addWidget(_search);
    column->addWidget(new QLabel(QStringLiteral("تعداد مشتری‌ها"), this));
    _count = new QLineEdit(QStringLiteral("100"), this);
    _count->setObjectName(QStringLiteral("productCustomerCount"));
    NumberEntry::attach(_count, numberentry::wholeUpTo(100'000, 1));
    _count->setMinimumHeight(44);
    column->addWidget(_count);
    auto* note = new QLabel(
        QStringLiteral(
            "در این بخش می‌توانید مشتریانی که یک محصول خاص را خریداری کرده‌اند، به تعداد دلخواه انتخاب کنید."),
        this);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);
    auto* confirmButton = new QPushButton(QStringLiteral("جستجوی مشتری"), this);
    confirmButton->setObjectName(QStringLiteral("productConfirm"));
    confirmButton->setFixedHeight(50);
    connect(confirmButton, &QPushButton::clicked, this, &SelectProduct::confirm);
    column->addWidget(confirmButton);

    _timer.setSingleShot(true);
    _timer.setInterval(kSearchDelayMs);
    connect(&_timer, &QTimer::timeout, this, &SelectProduct::filterNow);
    // textEdited fires for the user's typing but not for setText, so the name written by choose
    // starts no new search. Each edit restarts the wait, so a burst of typing gives one search.
    connect(_search, &QLineEdit::textEdited, this, [this] { _timer.start(); });
    _list = new SuggestionList(
        _search, [this](const QString&) { return int(_hits.size()); },
        [this](int index) -> QWidget* {
            auto* row = new QLabel(_hits.at(index).name);
            row->setContentsMargins(10, 8, 10, 8);
            return row;
        },
        QStringLiteral("محصولی یافت نشد"));
    connect(_list, &SuggestionList::picked, this, &SelectProduct::choose);
}

void SelectProduct::filterNow() {
    // A direct call must cancel the pending wait, or the same text would be searched a second
    // time.
    _timer.stop();
    const QString text = _search->text();
    if (text.isEmpty()) {
        _list->close();
        return;
    }
    _hits = matching(_products(), text);
    _list->open();
}

void SelectProduct::choose(int hitIndex) {
    if (hitIndex < 0 || hitIndex >= _hits.size()) {
        return;
    }
    _search->setText(_hits.at(hitIndex).name);
    _chosenId = _hits.at(hitIndex).id;
    _list->close();
    setFocus();
}

void SelectProduct::confirm() {
    if (NumberEntry::anyRefused(this)) {
        return;
    }
    // Id 0 stands for no choice, so typing a name without ever picking a row does not pass.
    if (_chosenId == 0 || _count->text().isEmpty()) {
        showError(this, QStringLiteral("هیچ محصولی انتخاب نشده است"), 2);
        return;
    }
    CustomModalBottomSheet::closeEnclosing(
        this, QVariantMap{{QStringLiteral("id"), _chosenId},
                          {QStringLiteral("limit"), groupsms::productLimit(_count->text())}});
}
