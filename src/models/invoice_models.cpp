/*
 * Moves a supplier order between a map of its columns and the class. toMap gives the row form and
 * toJson is built on it, so both carry the same padded date and the same texts from rowText.
 * fromMap is the way back and hands out an order only when the reader reports no fault.
 */
#include "models/invoice_models.h"

#include "models/record_fields.h"

const QString InvoiceModels::kWaiting = QStringLiteral("در انتظار تایید");
const QString InvoiceModels::kApproved = QStringLiteral("تایید شده فروشگاه");
const QString InvoiceModels::kProcessing = QStringLiteral("در حال پردازش");
const QString InvoiceModels::kSending = QStringLiteral("در حال ارسال");
const QString InvoiceModels::kReceived = QStringLiteral("دریافت شده");
const QString InvoiceModels::kCancelled = QStringLiteral("لغو شده");

QVariantMap InvoiceModels::toMap() const {
    // padDate runs on the way out only; fromMap keeps the date as the reader gives it, so the
    // member itself may differ from the written text.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("logo"), recordfields::rowText(logo)},
        {QStringLiteral("firstProduct"), recordfields::rowText(firstProduct)},
        {QStringLiteral("provider"), recordfields::rowText(provider)},
        {QStringLiteral("finalPrice"), finalPrice},
        {QStringLiteral("date"), recordfields::rowText(recordfields::padDate(date))},
        {QStringLiteral("payedPrice"), payedPrice},
        {QStringLiteral("remindedPrice"), remindedPrice},
        {QStringLiteral("referenceId"), recordfields::rowText(referenceId)},
        {QStringLiteral("situation"), recordfields::rowText(situation)},
        {QStringLiteral("cancelText"), recordfields::rowText(cancelText)},
    };
}

QJsonObject InvoiceModels::toJson() const {
    return QJsonObject::fromVariantMap(toMap());
}

std::optional<InvoiceModels> InvoiceModels::fromMap(const QVariantMap& map, QString* error) {
    // The reader remembers a fault while the fields are read, so ok() is asked once, after the
    // last of them.
    recordfields::FieldReader r(map, QStringLiteral("InvoiceModels"));
    InvoiceModels order;
    order.id = r.requiredInt("id");
    order.logo = r.optionalText("logo", QString());
    order.firstProduct = r.optionalText("firstProduct", QString());
    order.provider = r.optionalText("provider", QString());
    order.finalPrice = r.optionalInt("finalPrice", 0);
    order.date = r.optionalText("date", QString());
    order.payedPrice = r.optionalInt("payedPrice", 0);
    order.remindedPrice = r.optionalInt("remindedPrice", 0);
    order.referenceId = r.optionalText("referenceId", QString());
    order.situation = r.optionalText("situation", QString());
    order.cancelText = r.optionalText("cancelText", QString());
    if (!r.ok()) {
        if (error) {
            *error = r.error();
        }
        // A faulty row gives no order at all, not a half-filled one.
        return std::nullopt;
    }
    return order;
}
