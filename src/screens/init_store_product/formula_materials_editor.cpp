/*
 * Edits the list of raw materials that make up one unit of a product, and supplies the layout
 * pieces its forms are built from. _lines is the working state: picking, removing or setting lines
 * changes it and then rebuilds every card, while typing an amount writes straight into it without
 * a rebuild. A form loads the materials and lines, calls the two refuse checks before saving, and
 * then takes formulaLines(). The builders at the end give object names that the style sheet set by
 * buildFormFrame() matches, so names and sheet must change together.
 */
#include "screens/init_store_product/formula_materials_editor.h"

#include "components/decimal_field.h"
#include "components/number_entry.h"
#include "components/network_image_with_loader.h"
#include "components/show_message.h"
#include "components/suggestion_list.h"
#include "components/thousands_separator_input_formatter.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/json_number.h"
#include "theme/app_fonts.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace formulatexts {

QString wholeOrRealStock(double count, const QString& unit) {
    const QString number = std::trunc(count) == count && std::fabs(count) < 1e15
                               ? QString::number(qint64(count))
                               : jsonnum::realText(count);
    return number + QLatin1Char(' ') + unit;
}

// Unlike wholeOrRealStock(), a whole count goes through realText too, so 12 reads "12.0" before
// the unit.
QString realStock(double count, const QString& unit) {
    return jsonnum::realText(count) + QLatin1Char(' ') + unit;
}

QString groupedAmount(qint64 amount) {
    return ThousandsSeparatorInputFormatter::formatNumber(amount);
}

}  // namespace formulatexts

namespace {

QLabel* chip(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("formulaChip"));
    return label;
}

// Named apart from chip(), so the formulaChip rule in buildFormFrame() does not apply to these
// labels.
QLabel* suggestionChip(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("suggestionChip"));
    return label;
}

}  // namespace

// Builds the search field, the heading with its badge and the box for the cards. _rebuildLines()
// comes last because it writes to _badge and _linesBox; with no lines yet it puts up the empty
// state.
FormulaMaterialsEditor::FormulaMaterialsEditor(const Texts& texts, QWidget* parent)
    : QWidget(parent), _texts(texts) {
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* label = new QLabel(QStringLiteral("افزودن ماده اولیه به فرمول"), this);
    label->setObjectName(QStringLiteral("formulaLabel"));
    column->addWidget(label);

    _search = formulaparts::searchField(QStringLiteral("جستجو و انتخاب ماده اولیه..."), this);
    column->addWidget(_search);
    // The first callback stores its result in _filtered and returns the size; the row builder and
    // the picked handler then use their index on that same list. Changing _filtered anywhere else
    // would make a row stand for a different material.
    _picker = new SuggestionList(
        _search,
        [this](const QString& query) {
            _filtered = filterInitProducts(query);
            return int(_filtered.size());
        },
        [this](int index) { return _materialRow(_filtered.at(index)); }, _texts.noMatch);
    connect(_picker, &SuggestionList::picked, this,
            [this](int index) { onSelectInitProduct(_filtered.at(index)); });

    auto* heading = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("مواد اولیه مورد نیاز برای ۱ واحد محصول:"), this);
    title->setObjectName(QStringLiteral("formulaHeading"));
    _badge = chip(QString(), this);
    _badge->setObjectName(QStringLiteral("formulaBadge"));
    heading->addWidget(title);
    heading->addStretch(1);
    heading->addWidget(_badge);
    column->addLayout(heading);

    _linesBox = new QVBoxLayout;
    _linesBox->setSpacing(8);
    column->addLayout(_linesBox);

    _rebuildLines();
}

// Replaces what the picker can offer and starts with nothing filtered out. Lines already in the
// formula are separate copies and keep the name, price and stock they were added with.
void FormulaMaterialsEditor::setMaterials(const QList<StoreInitProduct>& materials) {
    _materials = materials;
    _filtered = materials;
}

// The new cards take their starting amounts from each line's inFormulaCount, so the caller sets it
// beforehand.
void FormulaMaterialsEditor::setLines(const QList<StoreInitProduct>& lines) {
    _lines = lines;
    _rebuildLines();
}

// Keeps the materials whose lower-cased name contains the query, in their stored order: "sug"
// finds "Brown Sugar". A query that queryOf() reduces to nothing gives the whole list.
QList<StoreInitProduct> FormulaMaterialsEditor::filterInitProducts(const QString& query) const {
    const QString wanted = SuggestionList::queryOf(query);
    if (wanted.isEmpty()) {
        return _materials;
    }
    QList<StoreInitProduct> hits;
    for (const StoreInitProduct& material : _materials) {
        if (material.name.toLower().contains(wanted)) {
            hits.append(material);
        }
    }
    return hits;
}

void FormulaMaterialsEditor::closePicker() {
    _picker->close();
}

// Adds the picked material as a new line, or only shows a notice when its id is already in the
// formula, leaving that line's amount alone. The id decides, so two materials with the same name
// can both be added.
void FormulaMaterialsEditor::onSelectInitProduct(const StoreInitProduct& material) {
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    _picker->close();
    _search->clear();
    for (const StoreInitProduct& line : std::as_const(_lines)) {
        if (line.id == material.id) {
            showInfo(this, _texts.alreadyAdded, 2);
            return;
        }
    }
    // A copy, so the formula amount set on it does not reach the entry in _materials. Starting at
    // 1.0 lets an untouched line pass hasInvalidAmount().
    StoreInitProduct line = material;
    line.inFormulaCount = 1.0;
    _lines.append(line);
    _rebuildLines();
    showSuccess(this, QStringLiteral("ماده اولیه \"%1\" %2").arg(material.name, _texts.addedSuffix),
                2);
}

// Goes by id because positions shift. The rebuild is required: with lines A, B and C, removing B
// moves C from index 2 to 1, and C's old card would still write its amount to index 2.
void FormulaMaterialsEditor::removeLine(qint64 materialId) {
    _lines.removeIf([materialId](const StoreInitProduct& line) { return line.id == materialId; });
    _rebuildLines();
}

// Called while the user types, so it leaves the cards alone; a rebuild would replace the field
// being edited. An index outside the list is ignored, and a zero amount is accepted here and
// refused at saving.
void FormulaMaterialsEditor::setAmount(int lineIndex, double amount) {
    if (lineIndex >= 0 && lineIndex < _lines.size()) {
        _lines[lineIndex].inFormulaCount = amount;
    }
}

// Reduces each line to its id and amount, in card order; name, price, stock and unit are not part
// of the formula.
QList<formulatext::FormulaLine> FormulaMaterialsEditor::formulaLines() const {
    QList<formulatext::FormulaLine> lines;
    for (const StoreInitProduct& line : _lines) {
        lines.append({line.id, line.inFormulaCount});
    }
    return lines;
}

bool FormulaMaterialsEditor::hasInvalidAmount() const {
    for (const StoreInitProduct& line : _lines) {
        // Written as a negated comparison so that NaN counts as invalid too; "<= 0" would be false
        // for it and let it through.
        if (!(line.inFormulaCount > 0)) {
            return true;
        }
    }
    return false;
}

// Returns true when it refused, having already shown the error, so the caller just stops.
bool FormulaMaterialsEditor::refuseWithoutLines() {
    if (!_lines.isEmpty()) {
        return false;
    }
    showError(this,
              QStringLiteral("هیچ ماده اولیه‌ای انتخاب نشده است"), 3);
    return true;
}

// Returns true when saving must stop. It checks the fields first and the stored amounts second,
// because a field whose last key was refused can still have a positive amount in its line.
bool FormulaMaterialsEditor::refuseInvalidAmount() {
    // An amount field whose last key was refused shows a figure nobody meant (999999 of a typed
    // twenty nines): the formula waits for the next edit.
    if (NumberEntry::anyRefused(this)) {
        return true;
    }
    if (!hasInvalidAmount()) {
        return false;
    }
    showError(this, QStringLiteral("مقدار وارد شده برای یکی از مواد اولیه صفر یا نامعتبر است"), 3);
    return true;
}

// Builds one suggestion without a parent, for the picker to take over. The price chip is left out
// when the price is zero or below; the stock chip is shown even at zero.
QWidget* FormulaMaterialsEditor::_materialRow(const StoreInitProduct& material) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(material.name, row);
    // QLabel guesses the format by default, so a name containing tags would otherwise be drawn as
    // rich text.
    name->setTextFormat(Qt::PlainText);
    line->addWidget(name, 1);
    if (material.price > 0) {
        line->addWidget(suggestionChip(
            formulatexts::groupedAmount(material.price) + QStringLiteral(" ت"), row));
    }
    line->addWidget(suggestionChip(
        QStringLiteral("موجودی: ") + formulatexts::realStock(material.count, material.unit), row));
    return row;
}

// Builds the card for one line and appends its amount field to _amountFields, so building in line
// order keeps both lists parallel. The amount handler captures the index, which is valid only
// until lines are added or removed.
QWidget* FormulaMaterialsEditor::_lineCard(int index) {
    const StoreInitProduct& material = _lines.at(index);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("formulaLine"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 12, 8);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(material.name, card);
    name->setTextFormat(Qt::PlainText);
    auto* stock = new QLabel(
        QStringLiteral("موجودی انبار: ") + formulatexts::realStock(material.count, material.unit),
        card);
    stock->setObjectName(QStringLiteral("formulaMuted"));
    texts->addWidget(name);
    texts->addWidget(stock);
    row->addLayout(texts, 1);

    auto* amount = new DecimalField(card);
    amount->setPlaceholderText(QStringLiteral("مقدار (") + material.unit + QLatin1Char(')'));
    // Filled before valueChanged is connected, so the starting text does not come back through
    // setAmount().
    amount->setText(DecimalField::startingText(material.inFormulaCount));
    amount->setFixedWidth(130);
    amount->setMinimumHeight(38);
    const qint64 id = material.id;
    connect(amount, &DecimalField::valueChanged, this,
            [this, index](double value) { setAmount(index, value); });
    // Lets _rebuildLines() match a held message to its line by id, since the index may differ
    // after a change.
    amount->setProperty("materialId", id);
    _amountFields.append(amount);
    row->addWidget(amount);
    auto* unit = new QLabel(material.unit, card);
    unit->setObjectName(QStringLiteral("formulaMuted"));
    row->addWidget(unit);

    auto* remove = new QToolButton(card);
    remove->setToolTip(QStringLiteral("حذف از فرمول"));
    remove->setAutoRaise(true);
    AppTheme::whenApplied(remove, [remove](const ThemeColors& colours) {
        remove->setIcon(
            materialIcon(QStringLiteral("delete"), IconStyle::Outlined, 22, colours.danger));
    });
    connect(remove, &QToolButton::clicked, this, [this, id] { removeLine(id); });
    row->addWidget(remove);
    return card;
}

// Throws away all cards and builds them again from _lines, updating the badge with the number of
// lines. Amounts survive because they live in _lines; the held messages live on the fields and
// have to be carried over separately.
void FormulaMaterialsEditor::_rebuildLines() {
    // A held amount stays held on its line's new card (another line added or removed).
    QHash<qint64, QString> held;
    // Must run before the old fields are dropped below, as the messages are read from them.
    for (DecimalField* field : std::as_const(_amountFields)) {
        if (const std::optional<QString> message = NumberEntry::heldMessage(field)) {
            held.insert(field->property("materialId").toLongLong(), *message);
        }
    }
    // takeAt() hands over only the layout item, so the widget is disposed of separately. It is
    // hidden at once and deleted later because the rebuild may have been started by the remove
    // button inside that very card, which must outlive its own click signal.
    while (QLayoutItem* item = _linesBox->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The old fields are about to be deleted, so their pointers must not stay in the list.
    _amountFields.clear();
    _badge->setText(QString::number(_lines.size()) + QStringLiteral(" قلم"));
    if (_lines.isEmpty()) {
        auto* empty = new QFrame(this);
        empty->setObjectName(QStringLiteral("formulaEmpty"));
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(16, 24, 16, 24);
        auto* icon = new QLabel(empty);
        icon->setAlignment(Qt::AlignCenter);
        AppTheme::whenApplied(icon, [icon](const ThemeColors& colours) {
            icon->setPixmap(materialPixmap(QStringLiteral("inventory_2"), IconStyle::Outlined, 40,
                                           colours.mutedIcon));
        });
        auto* text = new QLabel(_texts.noLines, empty);
        text->setObjectName(QStringLiteral("formulaMuted"));
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        column->addWidget(text);
        _linesBox->addWidget(empty);
        return;
    }
    for (int i = 0; i < _lines.size(); ++i) {
        _linesBox->addWidget(_lineCard(i));
        // _amountFields.last() is the field _lineCard(i) has just appended. A message whose line
        // was removed matches no id here and is dropped with it.
        if (const auto message = held.constFind(_lines.at(i).id); message != held.cend()) {
            NumberEntry::hold(_amountFields.last(), *message);
        }
    }
}

namespace formulaparts {

// Lays out a whole form: a title bar with the back button, a scrolling body and the action button.
// Bar and button sit outside the scroll area, so they stay in view however long the body grows.
// The caller fills the returned body and connects the returned button; only onBack is wired here.
FormFrame buildFormFrame(QWidget* form, const QString& title, const QString& action,
                         std::function<void()> onBack) {
    form->setLayoutDirection(Qt::RightToLeft);
    // The sheet set on the form also reaches its child widgets, which is how cards built elsewhere
    // get their look by object name. HexArgb is used for the fills and the divider because plain
    // name() would drop their alpha.
    AppTheme::whenApplied(form, [form](const ThemeColors& colours) {
        form->setStyleSheet(
            QStringLiteral(
                "QLabel#formulaLabel, QLabel#formulaHeading, QLabel#productCardName,"
                " QLabel#formTitle { color: %1; font-weight: bold; }"
                "QLabel#formulaChip, QLabel#formulaBadge { background: %2; color: %3;"
                " border-radius: 8px; padding: 2px 8px; }"
                "QFrame#formulaLine, QFrame#formulaEmpty { background: %4; border: 1px solid %5;"
                " border-radius: 12px; }"
                "QLabel#formulaMuted { color: %6; }")
                .arg(colours.title.name(), colours.inputFill.name(QColor::HexArgb),
                     colours.bodyLarge.name(), colours.surface.name(QColor::HexArgb),
                     colours.divider.name(QColor::HexArgb), colours.bodyMedium.name()));
    });
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 8, 16, 12);
    column->setSpacing(8);

    auto* bar = new QHBoxLayout;
    auto* back = new QToolButton(form);
    back->setObjectName(QStringLiteral("formBack"));
    back->setAutoRaise(true);
    back->setToolTip(QStringLiteral("بازگشت"));
    AppTheme::whenApplied(back, [back](const ThemeColors& colours) {
        back->setIcon(materialIcon(QStringLiteral("arrow_forward"), IconStyle::Round, 24,
                                   colours.appBarIcon));
    });
    QObject::connect(back, &QToolButton::clicked, form, std::move(onBack));
    auto* heading = new QLabel(title, form);
    heading->setObjectName(QStringLiteral("formTitle"));
    QFont font = heading->font();
    font = AppFonts::scaled(font, 1.2);
    font.setBold(true);
    heading->setFont(font);
    bar->addWidget(back);
    bar->addWidget(heading, 1);
    column->addLayout(bar);

    auto* scroll = new QScrollArea(form);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("formContent"));
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(2, 4, 2, 4);
    body->setSpacing(12);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    // QScrollArea::setWidget() turns on the content's background fill, so it is switched off after
    // that call to let the form's own background show through.
    AppTheme::whenApplied(scroll, [scroll, content](const ThemeColors&) {
        scroll->viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
    });

    auto* button = new QPushButton(action, form);
    button->setMinimumHeight(48);
    column->addWidget(button);
    return {body, button};
}

// The icon is a child of the field and goes away with it. LeadingPosition follows the layout
// direction, so in a right-to-left form the icon stands on the right.
QLineEdit* searchField(const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(44);
    auto* icon = new QAction(field);
    AppTheme::whenApplied(icon, [icon](const ThemeColors& colours) {
        icon->setIcon(
            materialIcon(QStringLiteral("search"), IconStyle::Outlined, 20, colours.icon));
    });
    field->addAction(icon, QLineEdit::LeadingPosition);
    return field;
}

namespace {

// A frame that runs a callback when clicked. It takes a function rather than offering a signal, so
// it needs no Q_OBJECT.
class TapCard : public QFrame {
public:
    explicit TapCard(std::function<void()> onTap) : _onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Releasing outside the card cancels the tap: on a card 200 wide, letting go at x = 210
        // does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            _onTap();
        }
    }

private:
    std::function<void()> _onTap;
};

}  // namespace

// Gives other files a TapCard as a plain QFrame. It has no parent until the caller places it, and
// onTap must hold a function, since calling an empty std::function throws.
QFrame* tapCard(std::function<void()> onTap) {
    return new TapCard(std::move(onTap));
}

// Builds a scrolling list whose rows the caller adds to `rows`. That layout is nested above the
// loading label, so added rows stay above the label. The label starts hidden and is the caller's
// to show.
PagedList pagedList(const QString& objectName, QWidget* parent) {
    PagedList list;
    list.scroll = new QScrollArea(parent);
    list.scroll->setObjectName(objectName);
    list.scroll->setWidgetResizable(true);
    list.scroll->setFrameShape(QFrame::NoFrame);
    list.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(8);
    list.rows = new QVBoxLayout;
    list.rows->setSpacing(8);
    outer->addLayout(list.rows);
    list.loadingRow = new QLabel(QStringLiteral("در حال بارگذاری..."), content);
    list.loadingRow->setObjectName(QStringLiteral("listState"));
    list.loadingRow->setAlignment(Qt::AlignCenter);
    list.loadingRow->hide();
    outer->addWidget(list.loadingRow);
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    outer->addStretch(1);
    list.scroll->setWidget(content);
    return list;
}

// Shows a product's picture, name and current stock. The picture comes from imageUrl, not from the
// product. `trailing` may be null; otherwise the card becomes its parent and deletes it along with
// itself.
QWidget* productCard(const StoreProducts& product, const QString& imageUrl, QWidget* trailing,
                     QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("formulaLine"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    auto* picture = new NetworkImageWithLoader(ImageFit::Cover, imageUrl, card);
    picture->setFixedSize(52, 52);
    row->addWidget(picture);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(product.name, card);
    name->setObjectName(QStringLiteral("productCardName"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    // Room for two wrapped lines plus 2 pixels: a line spacing of 20 gives 42. Longer names are
    // cut off there, which keeps the card's height bounded.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    auto* stock = new QLabel(QStringLiteral("موجودی فعلی: ") +
                                 formulatexts::wholeOrRealStock(product.count, product.unit),
                             card);
    stock->setObjectName(QStringLiteral("formulaMuted"));
    texts->addWidget(name);
    texts->addWidget(stock);
    row->addLayout(texts, 1);
    if (trailing) {
        trailing->setParent(card);
        row->addWidget(trailing);
    }
    return card;
}

}  // namespace formulaparts
