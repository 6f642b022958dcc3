/*
 * Turns the state of a purchase form into the JSON text sent to the server, and turns a stored
 * purchase log back into lines for display or editing. On entry, a scanned code or typed text
 * finds a product, the product becomes a line, and each change of count goes through one setter.
 * The check functions must run before the message builders, because they yield the supplier id the
 * builders take and the builders repeat none of their tests. An edit starts from the lines read
 * out of the log and goes through its own check and builder. Apart from the key buffer, the
 * functions keep no changing state: callers pass in lines, forms and held lists, and the database
 * is reached through short-lived ProductStore objects.
 */
#include "services/purchase_invoice.h"

#include "db/db.h"
#include "models/purchase_log.h"
#include "util/amount_bounds.h"
#include "util/date_text.h"
#include "util/digits.h"
#include "util/json_number.h"
#include "util/money.h"
#include "util/number_entry_rule.h"
#include "util/money_text.h"
#include "util/ordered_json.h"
#include "db/product_store.h"

#include <QCalendar>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace purchase {

namespace {

// Compared with a line's unit character for character, so a unit with another spelling or an extra
// blank gets whole steps.
const QString kKilo = QStringLiteral("کیلو");

// Works on its own copy, so the form keeps the text as shown: "12,500" gives "12500". Only the
// ASCII comma is removed.
QString withoutCommas(QString text) {
    return text.remove(QLatin1Char(','));
}

// One purchase line of a message, keys in the order the server reads them. `serialNull`: a
// line read back from a stored purchase has no serial of its own.
QString lineText(const ProductCheckModel& line, bool serialNull) {
    // Stays unset only when `serialNull` is true and the line has no serial. A product added
    // during an edit through lineFromProduct therefore still sends its number, while an entry line
    // without one sends 0.
    QVariant serial;
    if (!serialNull)
        serial = QVariant::fromValue<qint64>(line.newSerial.value_or(0));
    else if (line.newSerial)
        serial = QVariant::fromValue<qint64>(*line.newSerial);
    return orderedJsonObject({{"productId", line.productId},
                              {"count", double(line.count)},
                              {"productName", line.productName},
                              {"productUnit", line.productUnit},
                              {"salePrice", line.salePrice},
                              {"productionPrice", line.productionPrice},
                              {"newSerial", serial}});
}

// The objects are already JSON text, so they are joined by hand; an empty list gives "[]".
QString linesText(const QList<ProductCheckModel>& lines, bool serialNull) {
    QStringList parts;
    for (const ProductCheckModel& line : lines) parts.append(lineText(line, serialNull));
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// `{"<key>":<raw>,` + the rest of an ordered object.
QString withRawFirst(const QString& prefix, const QString& rest) {
    // `rest` is a whole object, so its opening brace is cut and its closing one ends the result:
    // `{"checkId":5` with `{"type":"x"}` gives `{"checkId":5,"type":"x"}`. A size of 2 means `{}`,
    // where a comma would break the JSON. The prefix must open the object and must not end in a
    // comma.
    return prefix + (rest.size() > 2 ? QStringLiteral(",") + rest.mid(1) : QStringLiteral("}"));
}

// Runs one database look-up per call, and the log readers call it once for each entry. An empty
// result is how they learn that the product no longer exists.
std::optional<StoreProducts> productOf(qint64 id) {
    return ProductStore(DB::instance()).getProductById(id);
}

}  // namespace

// Built on the first call and shared by reference afterwards. The last entry is an empty string,
// so a store without a type counts as listed for callers that search the list themselves.
const QStringList& serialStoreTypes() {
    static const QStringList types = {
        QStringLiteral("لوازم الکترونیک"),      QStringLiteral("ابزارآلات"),
        QStringLiteral("موبایل و قطعات جانبی"), QStringLiteral("الکتریکی"),
        QStringLiteral("قطعات خودرو"),          QStringLiteral("اسباب بازی و سرگرمی"),
        QStringLiteral("تجهیزات پزشکی"),        QString()};
    return types;
}

// The type must equal a listed one exactly; an unknown type hides the updater, an empty one shows
// it.
bool showsSerialUpdater(const QString& storeType) {
    if (storeType.isEmpty())
        return true;
    return serialStoreTypes().contains(storeType);
}

qint64 serialNumber(const QString& kID) {
    // The pattern admits ASCII digits with one optional sign, so a code such as "12A" gives 0
    // instead of a partial number.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = kID.trimmed();
    if (!whole.match(t).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    // A string of digits too long for qint64 passes the pattern but fails the conversion and also
    // gives 0. Leading zeros are lost: " 0042 " gives 42, so the result cannot be turned back into
    // the kID.
    return ok ? value : 0;
}

// ---- Barcode reader ----

QString keyLabel(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Looked up before the ranges and the typed character, so these keys keep their fixed label
    // whatever text comes with them. Key_Return is the one whose label ends a code in
    // BarcodeKeyBuffer::feed.
    static const QHash<int, QString> named = {
        {Qt::Key_Return, QStringLiteral("Enter")},
        {Qt::Key_Enter, QStringLiteral("Numpad Enter")},
        {Qt::Key_Backspace, QStringLiteral("Backspace")},
        {Qt::Key_Tab, QStringLiteral("Tab")},
        {Qt::Key_Escape, QStringLiteral("Escape")},
        {Qt::Key_Delete, QStringLiteral("Delete")},
        {Qt::Key_Space, QStringLiteral(" ")},
        {Qt::Key_Shift, QStringLiteral("Shift Left")},
        {Qt::Key_Control, QStringLiteral("Control Left")},
        {Qt::Key_Alt, QStringLiteral("Alt Left")},
        {Qt::Key_Meta, QStringLiteral("Meta Left")},
        {Qt::Key_CapsLock, QStringLiteral("Caps Lock")},
        {Qt::Key_Left, QStringLiteral("Arrow Left")},
        {Qt::Key_Right, QStringLiteral("Arrow Right")},
        {Qt::Key_Up, QStringLiteral("Arrow Up")},
        {Qt::Key_Down, QStringLiteral("Arrow Down")},
        {Qt::Key_Home, QStringLiteral("Home")},
        {Qt::Key_End, QStringLiteral("End")},
    };
    if (const auto it = named.constFind(qtKey); it != named.constEnd())
        return *it;
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        // Qt numbers its digit keys in a row, so Key_7 minus Key_0 is 7, and u'0' + 7 is '7'. The
        // letters and function keys below rely on the same layout.
        const QString digit = QString(QChar(u'0' + (qtKey - Qt::Key_0)));
        return keypad ? QStringLiteral("Numpad ") + digit : digit;
    }
    // Letters come out as capitals whether or not Shift is held, so a kID with small letters will
    // not equal a code collected from these labels.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return QString(QChar(u'A' + (qtKey - Qt::Key_A)));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(qtKey - Qt::Key_F1 + 1);
    // Other printable keys: the character they type, as the reader's layout gives it.
    if (text.size() == 1 && text.at(0).isPrint())
        return asciiDigits(text).toUpper();
    // feed skips an empty label, so a key without one leaves the code being collected untouched.
    return QString();
}

// An empty optional means the code is still being collected. "Enter" with nothing collected
// returns an empty string instead, so callers must treat the two apart; findByKid answers an empty
// code with no product.
std::optional<QString> BarcodeKeyBuffer::feed(const QString& label) {
    if (label.isEmpty())
        return std::nullopt;
    if (label != QLatin1String("Enter")) {
        _buffer += label;
        return std::nullopt;
    }
    QString code = _buffer;
    // Removes the label itself and not the character before it: "1", "2", "Backspace", "3" gives
    // "123".
    code.remove(QStringLiteral("Backspace"));
    // Cleared only after the copy is taken, so the next label starts a new code.
    _buffer.clear();
    return code;
}

// ---- Quantities ----

std::optional<double> readQuantity(const QString& text) {
    return numberentry::readQuantity(text);
}

bool isBeyondQuantityBound(const QString& text) {
    bool ok = false;
    const double value = asciiDigits(text).trimmed().toDouble(&ok);
    // Written as a negated `<=` because every comparison with NaN is false, so NaN counts as
    // beyond the bound too. Text that is no number gives false, which means that false alone does
    // not make the text a usable quantity.
    return ok && !(std::abs(value) <= amountbounds::kMaxQuantity);
}

QString quantityText(double count) {
    // The cast needs a finite count within the range of qint64. 3.0 gives "3" and 2.5 gives
    // "2.50", while 2.999 is not whole and gives "3.00".
    if (count == std::floor(count))
        return QString::number(qint64(count));
    return QString::number(count, 'f', 2);
}

double minusStep(double count, const QString& unit) {
    if (unit == kKilo) {
        // The comparison is strict so that exactly 1 kilo takes the small step to 0.9 instead of
        // falling to 0.
        if (count > 1.0)
            return count - 1.0;
        // Below one kilo a step is a tenth, and the count never reaches 0.
        const double smaller = std::round((count - 0.1) * 1000.0) / 1000.0;
        // The rounding to three decimals removes binary residue, so 0.3 - 0.1 gives 0.2 and not
        // 0.19999999999999998. From 0.1 the step would give 0, which is under the floor, so the
        // count stays at 0.1.
        return smaller >= 0.1 ? smaller : count;
    }
    // 2.5 goes to 1.5, and 1.5 then stays, because another step would leave less than one.
    return count >= 2.0 ? count - 1.0 : count;
}

void enterCount(ProductCheckModel& line, double count) {
    line.countHold.reset();
    // NaN and infinity become 0, which keeps them out of the totals and the integer casts;
    // countRefusal later refuses a line whose count is 0.
    line.count = std::isfinite(count) ? count : 0.0;
}

void plus(ProductCheckModel& line) {
    enterCount(line, line.count + 1.0);
}

void minus(ProductCheckModel& line, bool wholeSteps) {
    if (wholeSteps) {
        // Ignores the unit, so even a "کیلو" line stops at 1 here. An unchanged count still goes
        // through enterCount, because pressing minus has to end the hold as well.
        enterCount(line, line.count >= 2.0 ? line.count - 1.0 : line.count);
        return;
    }
    enterCount(line, minusStep(line.count, line.productUnit));
}

Totals totals(const QList<ProductCheckModel>& lines) {
    Totals t;
    for (const ProductCheckModel& line : lines) {
        // Each line is cut to a whole amount before it is added, so the sum agrees with the single
        // lines. Two lines of price 3 and count 0.5 give 1 + 1 = 2, not 3.
        t.sale += money::lineGross(line.salePrice, line.count, money::Rounding::TowardZero);
        t.cost += money::lineGross(line.productionPrice, line.count, money::Rounding::TowardZero);
        t.quantity += line.count;
    }
    // Taken from the two truncated sums, so sale minus cost always matches the profit shown; it is
    // negative when the cost is higher.
    t.profit = t.sale - t.cost;
    return t;
}

ProductCheckModel lineFromProduct(const StoreProducts& product, double count) {
    ProductCheckModel line;
    line.productId = product.id;
    line.productName = product.name;
    line.productUnit = product.unit;
    line.kID = product.kID;
    line.productCount = product.count;
    // The product's current prices become the past ones of the line, for comparison with the new
    // prices still to be entered.
    line.pastProductionPrice = product.productionPrice;
    line.pastSalePrice = product.price;
    // Both prices start at 0 on purpose: checkEntry refuses the purchase until each has been
    // filled in.
    line.productionPrice = 0;
    line.salePrice = 0;
    line.count = count;
    line.newSerial = serialNumber(product.kID);
    line.finalPrice = 0;
    // Kept in step with `count`, so the box opens with the same figure the line holds.
    line.inputText = quantityText(count);
    return line;
}

// ---- Product look-ups ----

std::optional<StoreProducts> findByKid(const QList<StoreProducts>& held, const QString& code) {
    // Without this test an empty code would match the first held product that has no kID.
    if (code.isEmpty())
        return std::nullopt;
    for (const StoreProducts& product : held) {
        if (product.kID == code)
            return product;
    }
    // The held list has at most 500 products; the rest are found in the database, exactly.
    if (code != code.trimmed())
        return std::nullopt;
    const auto stored = ProductStore(DB::instance()).getProductByKid(code);
    // Compared again here, so the exact-match rule holds however the store's query compares codes.
    if (stored && stored->kID == code)
        return stored;
    return std::nullopt;
}

QList<StoreProducts> candidates(const QList<StoreProducts>& held, const QString& text, int limit) {
    QList<StoreProducts> hits;
    if (text.isEmpty())
        return hits;
    for (const StoreProducts& product : held) {
        // Letter case counts here, unlike in `suggestions`, which can only narrow the list this
        // returns.
        if (product.name.contains(text) || product.kID.contains(text)) {
            hits.append(product);
            if (hits.size() >= limit)
                return hits;
        }
    }
    // A single held match is enough to skip the database, so products outside the held list appear
    // only when the held list has no match.
    if (!hits.isEmpty())
        return hits;
    // The empty list sends findByKid straight to the database, since the held products have just
    // been searched.
    if (const auto byKid = findByKid({}, text))
        hits.append(*byKid);
    for (const StoreProducts& product :
         ProductStore(DB::instance())
             .searchProductsByNamePaginated(text, limit, 0, ProductStore::ProductOrder::IdDesc)) {
        // The product found by its code stands first and may turn up again in the name search;
        // comparing with the first hit keeps it from being listed twice.
        if (hits.isEmpty() || hits.first().id != product.id)
            hits.append(product);
    }
    return hits;
}

// Filters in memory without a database query, so it is cheap enough to repeat as the text changes.
// An empty text keeps all candidates.
QList<StoreProducts> suggestions(const QList<StoreProducts>& candidates, const QString& text) {
    QList<StoreProducts> hits;
    for (const StoreProducts& product : candidates) {
        if (product.name.contains(text, Qt::CaseInsensitive) ||
            product.kID.contains(text, Qt::CaseInsensitive))
            hits.append(product);
    }
    return hits;
}

QList<StoreProvider> providersMatching(const QList<StoreProvider>& providers, const QString& text) {
    QList<StoreProvider> hits;
    for (const StoreProvider& p : providers) {
        if (p.name.contains(text, Qt::CaseInsensitive))
            hits.append(p);
    }
    return hits;
}

std::optional<qint64> resolveProviderId(const QString& typed, qint64 chosenId,
                                        const QList<StoreProvider>& providers) {
    // The chosen id is returned without looking it up in `providers`, so it must already be a
    // valid one.
    if (typed.isEmpty())
        return chosenId;
    // The chosen supplier is tried before a plain search by name because names may repeat. With
    // ids 4 and 9 under one name and 9 chosen, this returns 9; the second loop alone would return
    // 4.
    for (const StoreProvider& p : providers) {
        if (p.id == chosenId && p.name == typed)
            return chosenId;
    }
    for (const StoreProvider& p : providers) {
        if (p.name == typed)
            return p.id;
    }
    return std::nullopt;
}

// ---- Dates ----

QString gregorianDueText(const QDate& date) {
    if (!date.isValid())
        return QString();
    return QStringLiteral("%1/%2/%3").arg(date.year()).arg(date.month()).arg(date.day());
}

std::optional<QString> jalaliToGregorianText(const QString& jalali) {
    if (jalali.isEmpty())
        return QString();
    const QStringList parts = jalali.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return jalali;
    bool okY = false, okM = false, okD = false;
    // Persian digits and blanks around a part are accepted, so "1403/2/12" gives "2024/5/1" in
    // either script.
    const int y = asciiDigits(parts[0]).trimmed().toInt(&okY);
    const int m = asciiDigits(parts[1]).trimmed().toInt(&okM);
    const int d = asciiDigits(parts[2]).trimmed().toInt(&okD);
    if (!okY || !okM || !okD)
        return std::nullopt;
    // The calendar decides whether the day exists: 1403/7/31 is refused because the seventh month
    // has 30 days.
    const QDate date(y, m, d, QCalendar(QCalendar::System::Jalali));
    if (!date.isValid())
        return std::nullopt;
    return gregorianDueText(date);
}

QDate readDueDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression plain(
        QStringLiteral("^(\\d{1,4})[/-](\\d{1,2})[/-](\\d{1,2})$"));
    // Takes unpadded dates such as "2024/5/1", which the ISO formats do not cover. Text of this
    // shape is settled here: "2024/13/1" returns an invalid date and no later format is tried.
    if (const auto m = plain.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODateWithMs);
    // The date is taken as written in the text, with no conversion to local time, so a time near
    // midnight does not move the day.
    if (iso.isValid())
        return iso.date();
    return QDate::fromString(t, Qt::ISODate);
}

QString jalaliPadded(const QDate& date) {
    if (!date.isValid())
        return QString();
    const QCalendar jalali(QCalendar::System::Jalali);
    // Month and day are padded to two digits, the year is not: 1 May 2024 gives "1403/02/12".
    // jalaliToGregorianText reads the padded form back.
    const QCalendar::YearMonthDay ymd = jalali.partsFromDate(date);
    return QStringLiteral("%1/%2/%3")
        .arg(ymd.year)
        .arg(ymd.month, 2, 10, QLatin1Char('0'))
        .arg(ymd.day, 2, 10, QLatin1Char('0'));
}

// ---- Checks and messages ----

namespace {

// Prices and quantities of the lines, as both sends check them.
std::optional<Refusal> countRefusal(const QList<ProductCheckModel>& lines) {
    for (const ProductCheckModel& line : lines) {
        // The negated test refuses NaN along with 0 and negative counts, while a part of a unit
        // such as 0.5 passes. Only counts are looked at; each caller tests the prices itself.
        if (!(line.count > 0.0))
            return Refusal{QStringLiteral("تعداد یکی از محصولات کمتر از یک است."), 3};
    }
    return std::nullopt;
}

}  // namespace

std::optional<Refusal> checkEntry(const EntryForm& form, const QList<ProductCheckModel>& lines,
                                  qint64 chosenProviderId, const QList<StoreProvider>& providers,
                                  bool online, qint64* providerId) {
    if (form.factorCode.isEmpty())
        return Refusal{QStringLiteral("شماره فاکتور را وارد کنید"), 3};
    if (form.hasCheck) {
        if (form.checkPrice.isEmpty())
            return Refusal{QStringLiteral("مبلغ پرداختی را وارد کنید"), 3};
        if (form.checkSerial.isEmpty())
            return Refusal{QStringLiteral("شماره سریال چک/فیش را وارد کنید"), 3};
        if (form.dueDisplay.isEmpty())
            return Refusal{QStringLiteral("تاریخ سررسید را مشخص کنید"), 3};
    }
    if (lines.isEmpty())
        return Refusal{QStringLiteral("هیچ کالایی در فاکتور ثبت نشده است"), 3};
    for (const ProductCheckModel& line : lines) {
        if (line.productionPrice <= 0 || line.salePrice <= 0)
            return Refusal{QStringLiteral("لطفاً قیمت خرید و فروش کالاها را مشخص کنید"), 3};
    }
    if (auto refusal = countRefusal(lines))
        return refusal;
    // Resolved into a local first, so `providerId` is written only when the whole check passes and
    // keeps its old value on a refusal.
    const auto id = resolveProviderId(form.providerText, chosenProviderId, providers);
    if (!id)
        return Refusal{QStringLiteral("تامین کننده انتخاب شده نامعتبر است"), 3};
    // Tested last, so mistakes in the form are reported even without a connection.
    if (!online)
        return Refusal{QStringLiteral("ارتباط با سرور برقرار نیست"), 4};
    if (providerId)
        *providerId = *id;
    return std::nullopt;
}

QString addFactorCheckMessage(const EntryForm& form, const QList<ProductCheckModel>& lines,
                              qint64 providerId) {
    // A payment switched off sends none of its fields, whatever they still hold.
    const auto cheque = [&form](const QString& text) { return form.hasCheck ? text : QString(); };
    // Amounts and flags are sent as text here ("12,500" goes out as "12500"), while `updateSerial`
    // and the supplier id are numbers. The lines are missing from this object because they are
    // already JSON and are put in front by withRawFirst.
    const QString rest = orderedJsonObject({
        {"factorCode", form.factorCode},
        {"selectedProviderId", providerId},
        {"hasCheck", form.hasCheck ? QStringLiteral("1") : QStringLiteral("0")},
        {"checkSerial", cheque(form.checkSerial)},
        {"checkPrice", cheque(withoutCommas(form.checkPrice))},
        {"checkDescription", cheque(form.checkDescription)},
        {"checkDate", cheque(form.dueGregorian)},
        {"updateSerial", form.updateSerial ? 1 : 0},
        {"type", QStringLiteral("addFactorCheck")},
    });
    return withRawFirst(QStringLiteral("{\"allLogs\":") + linesText(lines, false), rest);
}

QString hasCheckText(const EditForm& form) {
    // The paid state comes first and overrides the switch, so a paid record sends "11" even when
    // `hasCheck` is false.
    if (form.isPassed == StoreCheck::kPaid)
        return QStringLiteral("11");
    return form.hasCheck ? QStringLiteral("1") : QStringLiteral("0");
}

std::optional<Refusal> checkEdit(const EditForm& form, const QList<ProductCheckModel>& lines,
                                 qint64 chosenProviderId, const QList<StoreProvider>& providers,
                                 bool online, qint64* providerId) {
    if (form.factorCode.isEmpty())
        return Refusal{QStringLiteral("شماره فاکتور را وارد کنید"), 3};
    if (form.hasCheck) {
        if (form.checkPrice.isEmpty())
            return Refusal{QStringLiteral("مبلغ چک را وارد کنید"), 3};
        if (form.checkSerial.isEmpty())
            return Refusal{QStringLiteral("شماره سریال چک را وارد کنید"), 3};
        if (form.dueJalali.isEmpty())
            return Refusal{QStringLiteral("تاریخ پاس شدن چک را وارد کنید"), 3};
    }
    // The supplier is settled before the lines are looked at, the reverse of checkEntry, so a form
    // with both problems reports the supplier first.
    const auto id = resolveProviderId(form.providerText, chosenProviderId, providers);
    if (!id)
        return Refusal{QStringLiteral("نام تامین کننده اشتباه وارد شده است"), 4};
    if (lines.isEmpty())
        return Refusal{QStringLiteral("هیچ محصولی برای این فاکتور ثبت نشده است."), 4};
    for (const ProductCheckModel& line : lines) {
        if (line.productionPrice == 0 || line.salePrice == 0)
            return Refusal{
                QStringLiteral(
                    "قیمت‌های تمام شده یا فروش اشتباه وارد شده‌اند"),
                4};
    }
    if (auto refusal = countRefusal(lines))
        return refusal;
    if (!online)
        return Refusal{QStringLiteral("ارتباط با سرور برقرار نیست"), 4};
    // Written only after the last check, as in checkEntry; a caller that does not need the id may
    // pass null.
    if (providerId)
        *providerId = *id;
    return std::nullopt;
}

std::optional<QString> editFactorCheckMessage(const EditForm& form,
                                              const QList<ProductCheckModel>& lines,
                                              qint64 providerId) {
    // A cheque switched off sends none of its fields (a paid one cannot be switched off).
    const bool cheque = hasCheckText(form) != QLatin1String("0");
    // The date is converted only when the cheque fields are sent, so an unreadable date left
    // behind in a switched-off cheque does not block the message.
    const std::optional<QString> due =
        cheque ? jalaliToGregorianText(form.dueJalali) : std::optional<QString>(QString());
    if (!due)
        return std::nullopt;
    const auto sent = [cheque](const QString& text) { return cheque ? text : QString(); };
    const QString rest = orderedJsonObject({
        {"factorCode", form.factorCode},
        {"selectedProviderId", providerId},
        {"hasCheck", hasCheckText(form)},
        {"checkSerial", sent(form.checkSerial)},
        {"checkPrice", sent(withoutCommas(form.checkPrice))},
        {"checkDescription", sent(form.checkDescription)},
        {"checkDate", *due},
        {"type", QStringLiteral("editFactorCheck")},
    });
    // The id fills %1 before the lines fill %2. With the lines inserted last, a product name that
    // contains "%1" is not taken for a placeholder.
    return withRawFirst(QStringLiteral("{\"checkId\":%1,\"allLogs\":%2")
                            .arg(form.checkId)
                            .arg(linesText(lines, true)),
                        rest);
}

// ---- Reading a stored purchase ----

namespace {

qint64 rounded(double value) {
    return jsonnum::roundToInt(value);
}

QString textOr(const QVariantMap& entry, const char* key, const QString& fallback) {
    const QVariant v = entry.value(QLatin1String(key));
    // A key holding null is treated like a missing one.
    if (v.isNull() || !v.isValid())
        return fallback;
    return v.toString();
}

QVariant firstPresent(const QVariantMap& entry, const char* key, const char* fallbackKey) {
    const QVariant v = entry.value(QLatin1String(key));
    // Presence decides, not the value: a stored price of 0 is kept and does not fall back to the
    // other key.
    if (v.isValid() && !v.isNull())
        return v;
    return entry.value(QLatin1String(fallbackKey));
}

}  // namespace

StoredLines detailLines(const QString& allLogs) {
    StoredLines out;
    // Kept apart from the list, so a log that cannot be read is not mistaken for a purchase
    // without lines.
    out.readable = purchaselog::isReadable(allLogs);
    for (const QVariantMap& entry : purchaselog::readLogs(allLogs)) {
        ProductCheckModel line;
        line.productId = rounded(purchaselog::toDouble(entry.value(QStringLiteral("productId"))));
        const auto product = productOf(line.productId);
        // The line is kept and only the flag changes; its name and unit then come from the log, or
        // from a placeholder text.
        if (!product)
            out.allProductsExist = false;
        line.count = purchaselog::toDouble(entry.value(QStringLiteral("count")));
        // Holds the purchased count here, whereas editLines puts the product's current stock in
        // the same field.
        line.productCount = line.count;
        line.productionPrice =
            rounded(purchaselog::toDouble(firstPresent(entry, "productionPrice", "price")));
        line.salePrice =
            rounded(purchaselog::toDouble(firstPresent(entry, "salePrice", "basePrice")));
        // Rounded, not cut: price 7 with count 0.25 is 1.75 and gives 2, while editLines gives 1
        // for the same line.
        line.finalPrice = money::lineGross(line.productionPrice, line.count);
        line.productName =
            product ? product->name : textOr(entry, "productName", QStringLiteral("بدون نام"));
        line.productUnit =
            product ? product->unit : textOr(entry, "productUnit", QStringLiteral("نامشخص"));
        line.kID = product ? product->kID : QString();
        line.pastSalePrice = product ? product->pastPrice : 0;
        line.pastProductionPrice = product ? product->pastProductionPrice : 0;
        line.newSerial.reset();
        out.totalCount += line.count;
        // Sums the totals already rounded per line, so the amount equals the column a reader would
        // add up.
        out.totalAmount += line.finalPrice;
        out.lines.append(line);
    }
    return out;
}

StoredLines editLines(const QString& allLogs) {
    StoredLines out;
    out.readable = purchaselog::isReadable(allLogs);
    for (const QVariantMap& entry : purchaselog::readLogs(allLogs)) {
        ProductCheckModel line;
        line.productId = rounded(purchaselog::toDouble(entry.value(QStringLiteral("productId"))));
        const auto product = productOf(line.productId);
        if (!product)
            out.allProductsExist = false;
        line.productName =
            product ? product->name : textOr(entry, "productName", QStringLiteral("بدون نام"));
        line.productUnit =
            product ? product->unit : textOr(entry, "productUnit", QStringLiteral("نامشخص"));
        // A product that no longer exists counts as having no stock.
        line.productCount = product ? product->count : 0.0;
        line.kID = product ? product->kID : QString();
        line.salePrice = rounded(purchaselog::toDouble(entry.value(QStringLiteral("salePrice"))));
        line.productionPrice =
            rounded(purchaselog::toDouble(entry.value(QStringLiteral("productionPrice"))));
        line.count = purchaselog::toDouble(entry.value(QStringLiteral("count")));
        line.finalPrice =
            money::lineGross(line.productionPrice, line.count, money::Rounding::TowardZero);
        line.pastSalePrice = product ? product->pastPrice : 0;
        line.pastProductionPrice = product ? product->pastProductionPrice : 0;
        // Left empty so that the edit message sends null for a line that came from the log.
        line.newSerial.reset();
        line.inputText = QStringLiteral("0");
        // Only the count is summed here, so `totalAmount` stays 0 in this result; `totals` can
        // work out the amounts from the lines.
        out.totalCount += line.count;
        out.lines.append(line);
    }
    return out;
}

std::optional<qint64> ageInDays(const QString& addedDate, const QDateTime& now) {
    QDateTime added = QDateTime::fromString(addedDate, Qt::ISODateWithMs);
    if (!added.isValid())
        added = QDateTime::fromString(addedDate, Qt::ISODate);
    if (!added.isValid())
        return std::nullopt;
    // Integer division drops the started day: 6 days and 23 hours gives 6. A time less than a day
    // in the future gives 0.
    return added.secsTo(now) / 86400;
}

StoreCheck displayCopy(const StoreCheck& stored) {
    StoreCheck copy = stored;
    // An unreadable date becomes empty text, which checkEdit then reports as a missing due date if
    // the cheque is switched on.
    copy.date = jalaliPadded(readDueDate(stored.date));
    QDateTime added = QDateTime::fromString(stored.addedDate, Qt::ISODateWithMs);
    // The text becomes Jalali, so ageInDays must be given the stored record's date and not this
    // one. The second reading covers plain Y/M/D texts.
    copy.addedDate =
        added.isValid() ? jalaliPadded(added.date()) : jalaliPadded(readDueDate(stored.addedDate));
    copy.finalPrice.reset();
    return copy;
}

QString countLabel(double count) {
    if (count == std::floor(count))
        return QString::number(qint64(count));
    // One decimal, where quantityText shows two: 2.5 gives "2.5".
    return QString::number(count, 'f', 1);
}

// Shares its name with the `money` namespace; `money::lineGross` still resolves in this file
// because the look-up before `::` ignores functions.
QString money(qint64 amount) {
    return moneytext::signedAmount(amount) + QStringLiteral(" تومان");
}

QString statusText(qint64 isPassed) {
    switch (isPassed) {
        case StoreCheck::kNone:
            return QStringLiteral("فاقد چک یا بدهی");
        case StoreCheck::kOpen:
            return QStringLiteral("پرداخت بدهی");
        case StoreCheck::kPaid:
            return QStringLiteral("چک یا بدهی پرداخت شده");
        default:
            // A state outside the three known ones shows as empty text instead of a wrong label.
            return QString();
    }
}

// ---- Matching ----

bool namesCheck(const QVariantMap& data, qint64 checkId) {
    const auto id = jsonnum::readWhole(data.value(QStringLiteral("checkId")));
    // An event without a readable id never matches, not even when `checkId` is 0.
    return id && *id == checkId;
}

bool isOwnNewPurchase(const QVariantMap& data, const QString& factorCode, qint64 providerId,
                      const QList<ProductCheckModel>& lines) {
    if (data.value(QStringLiteral("factorCode")).toString() != factorCode)
        return false;
    const auto provider = jsonnum::readWhole(data.value(QStringLiteral("providerId")));
    if (!provider || *provider != providerId)
        return false;
    const QList<QVariantMap> sent =
        purchaselog::readLogs(data.value(QStringLiteral("allLogs")).toString());
    // Must come before the loop, which uses the same index in both lists.
    if (sent.size() != lines.size())
        return false;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const QVariantMap& entry = sent.at(i);
        // Lines are compared by position, so the same products in another order do not match.
        // Prices are not compared. The small tolerance allows for a count such as 0.1 + 0.2
        // differing in its last digits after the trip through JSON text.
        if (rounded(purchaselog::toDouble(entry.value(QStringLiteral("productId")))) !=
                lines.at(i).productId ||
            std::abs(purchaselog::toDouble(entry.value(QStringLiteral("count"))) -
                     lines.at(i).count) > 1e-9)
            return false;
    }
    return true;
}

}  // namespace purchase
