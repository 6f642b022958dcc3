/*
 * Lets a user edit free key/value pairs as cards in a bottom sheet, and turns such pairs into JSON
 * text and back in their order. openDynamicFormPage builds the page, whose buttons change _rows,
 * the list that mirrors the cards in _rowsLayout. Saving runs showData, which passes the field
 * texts through collect and closes the sheet with a list of two-string lists. The callback given
 * to the sheet unpacks that list for the caller, so both ends must agree on its shape. The JSON
 * functions share no state with the page.
 */
#include "screens/store_products/form_creator.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/ordered_json.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kKeyLength = 30;
constexpr int kValueLength = 100;
constexpr int kMessageSeconds = 3;

// The keys of a JSON object text's top level in the order they are written (Qt's object sorts
// them). Assumes the text already parsed as an object.
QStringList topLevelKeysInOrder(const QByteArray& json) {
    // One pass tracks the nesting depth, and expectKey marks the places at depth 1 where the next
    // string is a key. For {"a":[1,2],"b":3} the opening brace sets it, "a" clears it, the comma
    // inside the array is ignored at depth 2, and the comma after the array sets it again for "b".
    QStringList keys;
    int depth = 0;
    bool expectKey = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char ch = json.at(i);
        if (ch == '"') {
            const qsizetype start = i;
            // Strings are stepped over whole, so braces and commas inside them don't count. A
            // backslash also skips the character after it, which keeps an escaped quote from
            // ending the string; i stops on the closing quote.
            for (++i; i < json.size() && json.at(i) != '"'; ++i) {
                if (json.at(i) == '\\') {
                    ++i;
                }
            }
            if (depth == 1 && expectKey) {
                const QByteArray quoted = json.mid(start, i - start + 1);
                // Parsing the quoted text as a one-element array lets Qt decode its escapes; a key
                // left in its escaped form would not match the same key in the parsed object.
                const QJsonDocument one = QJsonDocument::fromJson("[" + quoted + "]");
                keys.append(one.array().at(0).toString());
                expectKey = false;
            }
        } else if (ch == '{' || ch == '[') {
            ++depth;
            expectKey = depth == 1 && ch == '{';
        } else if (ch == '}' || ch == ']') {
            --depth;
        } else if (ch == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

QString valueAsText(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return QString();
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double:
            // Qt's JSON writer formats the number inside an array and the brackets are then cut
            // off: 2.5 becomes [2.5], then 2.5] and finally 2.5.
            return QString::fromUtf8(
                       QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
                .mid(1)
                .chopped(1);
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

}  // namespace

// Builds the title bar, the scrolling rows and the buttons, then fills the rows. maxRows is
// checked in addField and not here, so a longer initial list is shown in full.
DynamicFormPage::DynamicFormPage(const FormEntries& initial, int maxRows, QWidget* parent,
                                 FormTexts texts)
    : QWidget(parent), _maxRows(maxRows), _texts(std::move(texts)) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    auto* titleBar = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("اطلاعات و مشخصات اضافه"), this);
    title->setObjectName(QStringLiteral("formTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    titleBar->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoRaise(true);
    close->setIconSize(QSize(24, 24));
    close->setToolTip(QStringLiteral("بستن"));
    connect(close, &QToolButton::clicked, this,
            [this] { CustomModalBottomSheet::closeEnclosing(this); });
    titleBar->addWidget(close);
    layout->addLayout(titleBar);

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* body = new QWidget(_scroll);
    body->setAutoFillBackground(false);
    _rowsLayout = new QVBoxLayout(body);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(10);
    // The stretch must exist before the first _appendRow, which inserts each card just ahead of
    // the layout's last item. With two cards the count is 3 and the next card goes in at index 2.
    _rowsLayout->addStretch(1);
    _scroll->setWidget(body);
    layout->addWidget(_scroll, 1);

    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(12);
    auto* add = new QPushButton(_texts.addLabel, this);
    add->setObjectName(QStringLiteral("addButton"));
    add->setProperty("variant", QStringLiteral("outlined"));
    auto* save = new QPushButton(QStringLiteral("ثبت مشخصات"), this);
    save->setObjectName(QStringLiteral("saveButton"));
    connect(add, &QPushButton::clicked, this, &DynamicFormPage::addField);
    connect(save, &QPushButton::clicked, this, &DynamicFormPage::showData);
    bottom->addWidget(add, 1);
    bottom->addWidget(save, 1);
    layout->addLayout(bottom);

    if (initial.isEmpty()) {
        _appendRow(QString(), QString());
        _appendRow(QString(), QString());
    } else {
        for (const auto& [key, value] : initial) {
            _appendRow(key, value);
        }
    }

    AppTheme::whenApplied(this, [this](const ThemeColors&) { _restyle(); });
}

// Adds one card to both the layout and _rows, which must stay in step: the user sees the layout,
// but showData reads _rows. The row limit is left to the caller.
void DynamicFormPage::_appendRow(const QString& key, const QString& value) {
    Row row;
    row.card = new QFrame();
    row.card->setObjectName(QStringLiteral("propertyCard"));
    auto* cardLayout = new QHBoxLayout(row.card);
    cardLayout->setContentsMargins(12, 10, 12, 10);
    cardLayout->setSpacing(10);
    row.key = new QLineEdit(row.card);
    row.key->setPlaceholderText(_texts.keyHint);
    row.key->setMaxLength(kKeyLength);
    row.key->setText(key.left(kKeyLength));
    row.value = new QLineEdit(row.card);
    row.value->setPlaceholderText(_texts.valueHint);
    row.value->setMaxLength(kValueLength);
    row.value->setText(value.left(kValueLength));
    auto* remove = new QToolButton(row.card);
    remove->setObjectName(QStringLiteral("removeButton"));
    remove->setAutoRaise(true);
    remove->setIconSize(QSize(22, 22));
    remove->setToolTip(QStringLiteral("حذف"));
    cardLayout->addWidget(row.key, 2);
    cardLayout->addWidget(row.value, 3);
    cardLayout->addWidget(remove);
    // The button remembers its card, not its index, because indexes move: after row 0 of three is
    // removed, the old row 2 is row 1. The handler looks the index up at the click.
    QWidget* card = row.card;
    connect(remove, &QToolButton::clicked, this, [this, card] {
        for (int i = 0; i < _rows.size(); ++i) {
            if (_rows.at(i).card == card) {
                removeField(i);
                return;
            }
        }
    });
    // Before the closing stretch, so rows stay at the top.
    _rowsLayout->insertWidget(_rowsLayout->count() - 1, row.card);
    _rows.append(row);
    _restyle();
}

void DynamicFormPage::addField() {
    if (_rows.size() >= _maxRows) {
        showError(this,
                  QStringLiteral("امکان افزودن بیش از ") + QString::number(_maxRows) +
                      QStringLiteral(" فرم وجود ندارد"),
                  kMessageSeconds);
        return;
    }
    _appendRow(QString(), QString());
    QLineEdit* key = _rows.last().key;
    key->setFocus();
    // The scroll bar's maximum grows once the new card has been laid out, back in the event loop,
    // so the jump to the end waits until then. With this as the context, the call is dropped if
    // the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        _scroll->verticalScrollBar()->setValue(_scroll->verticalScrollBar()->maximum());
    });
}

void DynamicFormPage::removeField(int row) {
    if (_rows.size() <= 1 || row < 0 || row >= _rows.size()) {
        return;
    }
    const Row removed = _rows.takeAt(row);
    _rowsLayout->removeWidget(removed.card);
    removed.card->hide();
    // The click that leads here can come from the button inside this card, so deleting the card at
    // once would destroy the sender during its own signal. hide takes it off the screen meanwhile.
    removed.card->deleteLater();
}

// Trims each row and stops at the first key seen before. The rows (" a ", "1"), ("b", ""), ("a",
// "2") give the entry a = 1 and the repeated key a. On a repeat, entries holds just the rows ahead
// of it, so callers must look at repeatedKey first.
DynamicFormPage::Collected DynamicFormPage::collect(const FormEntries& rows) {
    Collected result;
    QSet<QString> taken;
    for (const auto& [rawKey, rawValue] : rows) {
        const QString key = rawKey.trimmed();
        const QString value = rawValue.trimmed();
        // This comes before the repeat check, so a key with a blank value doesn't clash with a
        // filled one. It also keeps empty keys out of taken, which lets an empty repeatedKey mean
        // no repeat.
        if (key.isEmpty() || value.isEmpty()) {
            continue;
        }
        if (taken.contains(key)) {
            result.repeatedKey = key;
            return result;
        }
        taken.insert(key);
        result.entries.append({key, value});
    }
    return result;
}

void DynamicFormPage::showData() {
    FormEntries rows;
    for (const Row& row : _rows) {
        rows.append({row.key->text(), row.value->text()});
    }
    const Collected collected = collect(rows);
    if (!collected.repeatedKey.isEmpty()) {
        showError(this,
                  QStringLiteral("کلید '") + collected.repeatedKey +
                      QStringLiteral("' تکراری است. لطفاً کلیدها را یکتا وارد کنید."),
                  kMessageSeconds);
        return;
    }
    // With no filled rows this list is empty, but the QVariant around it is still valid; that is
    // how saving an empty form differs from dismissing the sheet.
    QVariantList pairs;
    for (const auto& [key, value] : collected.entries) {
        pairs.append(QVariant(QStringList{key, value}));
    }
    CustomModalBottomSheet::closeEnclosing(this, QVariant(pairs));
}

void DynamicFormPage::_restyle() {
    const ThemeColors& c = AppTheme::current().colors;
    if (auto* close = findChild<QToolButton*>(QStringLiteral("closeButton"))) {
        close->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Outlined, 24, c.icon));
    }
    for (const Row& row : _rows) {
        // The name in the selector keeps the border and background off the widgets inside the
        // card, and HexArgb preserves the colours' alpha.
        row.card->setStyleSheet(
            QStringLiteral("QFrame#propertyCard { background: %1; border: 1px solid %2;"
                           " border-radius: 12px; }")
                .arg(c.surface.name(QColor::HexArgb), c.divider.name(QColor::HexArgb)));
        if (auto* remove = row.card->findChild<QToolButton*>(QStringLiteral("removeButton"))) {
            remove->setIcon(
                materialIcon(QStringLiteral("delete"), IconStyle::Outlined, 22, c.danger));
        }
    }
}

CustomModalBottomSheet* openDynamicFormPage(QWidget* context, const FormEntries& initial,
                                            int maxRows, qreal heightShare,
                                            std::function<void(std::optional<FormEntries>)> done,
                                            FormTexts texts) {
    BottomSheetOptions options;
    if (context && context->window()) {
        options.height = context->window()->height() * heightShare;
    }
    return customModalBottomSheet(
        context, new DynamicFormPage(initial, maxRows, nullptr, std::move(texts)),
        [done = std::move(done)](const QVariant& result) {
            if (!done) {
                return;
            }
            // No saved value is reported as nullopt, apart from an empty list, which reaches done
            // as zero rows.
            if (!result.isValid()) {
                done(std::nullopt);
                return;
            }
            FormEntries entries;
            for (const QVariant& pair : result.toList()) {
                const QStringList both = pair.toStringList();
                if (both.size() == 2) {
                    entries.append({both.at(0), both.at(1)});
                }
            }
            done(entries);
        },
        options);
}

// Passes a list of members because a QJsonObject would sort the keys. Values go in as strings, so
// a number that formEntriesFromJsonText read as 2.5 is handed on as text.
QString formEntriesToJsonText(const FormEntries& entries) {
    QList<QPair<QString, QVariant>> members;
    members.reserve(entries.size());
    for (const auto& [key, value] : entries) {
        members.append({key, value});
    }
    return orderedJsonObject(members);
}

// Qt's parser supplies the values and a scan of the same bytes supplies the key order.
// {"b":1,"a":null,"b":2} gives b = 2, then a with an empty text; text that fails to parse gives no
// rows.
FormEntries formEntriesFromJsonText(const QString& json) {
    const QByteArray bytes = json.toUtf8();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) {
        return {};
    }
    const QJsonObject object = document.object();
    FormEntries entries;
    QSet<QString> seen;
    for (const QString& key : topLevelKeysInOrder(bytes)) {
        // A key written twice keeps its last value, once, where it first stood.
        if (seen.contains(key) || !object.contains(key)) {
            continue;
        }
        seen.insert(key);
        entries.append({key, valueAsText(object.value(key))});
    }
    return entries;
}
