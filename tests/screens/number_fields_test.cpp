#include "components/custom_modal_bottom_sheet.h"
#include "components/number_entry.h"
#include "constants.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "route/view_factory.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/otp_code_field.h"
#include "screens/auth/sign_up_screen.h"
#include "screens/dept/debt_payment_sheet.h"
#include "screens/employees/attendance_form.h"
#include "screens/employees/employee_form.h"
#include "screens/employees/salary_slip_form.h"
#include "screens/entry_point/entry_pages.h"
#include "screens/expenses/add_new_expense.h"
#include "screens/init_store_product/add_new_store_init_factor.h"
#include "screens/init_store_product/add_init_store_product.h"
#include "screens/invoice/counter/line_edit_dialog.h"
#include "screens/invoice/detail/edit_store_invoice.h"
#include "screens/invoice/table_orders/add_table_order.h"
#include "screens/profile_screen/add_address.h"
#include "screens/setting/increase_message_count.h"
#include "screens/setting/tables.h"
#include "screens/store_products/add_product_count.h"
#include "screens/store_products/bulk_price_sheet.h"
#include "screens/store_products/minus_product_count.h"
#include "screens/store_provider/add_new_store_provider.h"
#include "screens/store_users/add_new_user.h"
#include "screens/store_users/select_product.h"
#include "support/recording_access_gate.h"
#include "support/signed_in_store.h"
#include "support/typing.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

// Every number field of every screen the page table builds (and the views and sheets opened from
// them that this test can build), found by walking the widget trees, takes the same hostile
// entries: letters, Persian and Arabic-Indic digits, a sign, nothing, twenty nines and a pasted
// " 1 2 3 ". Each must leave the field holding a valid bounded value or refuse the entry. A field
// that takes numbers outside the one number entry (its own validator or digit hints) fails.
namespace {

constexpr qint64 kProductId = 1;
constexpr qint64 kWeighedId = 2;

struct Entry {
    const char* name;
    QString text;
    bool pasted;
};

const QList<Entry>& entries() {
    static const QList<Entry> list{
        {"letters", QStringLiteral("abc"), false},
        {"Persian digits", QStringLiteral("۱۲۳"), false},
        {"Arabic-Indic digits", QStringLiteral("١٢٣"), false},
        {"a sign", QStringLiteral("-5"), false},
        {"nothing", QString(), false},
        {"twenty nines", QStringLiteral("99999999999999999999"), true},
        {"pasted blanks", QStringLiteral(" 1 2 3 "), true},
    };
    return list;
}

// Whether 123 is a value the rule takes (a table number up to 100 would refuse its last digit).
bool takes123(const numberentry::Rule& rule) {
    return rule.code ? rule.maxDigits >= 3 : rule.max >= 123 && rule.min <= 123;
}

bool insideOtherControl(const QLineEdit* field) {
    for (const QObject* p = field->parent(); p; p = p->parent()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)) {
            return true;
        }
    }
    return false;
}

}  // namespace

class NumberFieldsTest : public QObject {
    Q_OBJECT

    RecordingAccessGate _gate;
    int _visitedTotal = 0;

    bool _prepare() {
        if (!signedinstore::open(QStringLiteral("number_fields"))) {
            return false;
        }
        DB& db = DB::instance();
        const StoreProducts counted(kProductId, QStringLiteral("قهوه"), 5, QStringLiteral("عدد"),
                                    QString(), 15000, 9000, 0, 0, 0, 0.0, 0.0,
                                    QStringLiteral("111"), QString(), 0, QString());
        const StoreProducts weighed(kWeighedId, QStringLiteral("قند"), 12, QStringLiteral("کیلو"),
                                    QString(), 80000, 0, 0, 60000, 0, 0.0, 0.0,
                                    QStringLiteral("222"), QString(), 0, QString());
        StoreUser customer;
        customer.id = 31;
        customer.name = QStringLiteral("مریم");
        customer.phone = QStringLiteral("09121111111");
        return ProductStore(db).insertProduct(counted) && ProductStore(db).insertProduct(weighed) &&
               CustomerStore(db).insertStoreUser(customer);
    }

    // Types every entry into every number field of `view` and says how many fields it visited.
    void _walk(const QString& screen, QWidget* view) {
        if (!view) {
            qInfo().noquote() << screen << ": not built";
            return;
        }
        QWidget window;
        window.resize(1280, 860);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        window.show();
        QCoreApplication::processEvents();
        QStringList outside;
        int visited = 0;
        for (QLineEdit* field : view->findChildren<QLineEdit*>()) {
            if (insideOtherControl(field)) {
                continue;
            }
            NumberEntry* entry = NumberEntry::of(field);
            if (!entry) {
                const bool numeric =
                    field->validator() || (field->inputMethodHints() &
                                           (Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly)) != 0;
                if (numeric) {
                    outside << field->objectName();
                }
                continue;
            }
            if (!field->isEnabled() || field->isReadOnly()) {
                continue;
            }
            ++visited;
            const QString name =
                field->objectName().isEmpty() ? field->placeholderText() : field->objectName();
            for (const Entry& e : entries()) {
                field->clear();
                field->setFocus();
                if (e.pasted) {
                    field->insert(e.text);
                } else {
                    typeText(field, e.text);
                }
                const numberentry::Rule& rule = entry->rule();
                const QString where = QStringLiteral("%1 / %2 / %3: \"%4\"")
                                          .arg(screen, name, QLatin1String(e.name), field->text());
                const numberentry::Reading reading = numberentry::read(field->text(), rule);
                QVERIFY2(numberentry::mayStand(reading.verdict), qPrintable(where));
                QVERIFY2(!field->text().contains(QLatin1Char('-')), qPrintable(where));
                QVERIFY2(rule.code || !(reading.value > rule.max), qPrintable(where));
                const QString entered = numberentry::normalized(e.text, rule);
                if (e.text.contains(QLatin1Char('a')) || e.text.isEmpty()) {
                    QVERIFY2(field->text().isEmpty(), qPrintable(where));
                } else if (entered == QLatin1String("123") && takes123(rule)) {
                    QVERIFY2(numberentry::normalized(field->text(), rule) == QLatin1String("123"),
                             qPrintable(where));
                } else if (!rule.code && entered.size() == 20) {
                    QVERIFY2(
                        reading.verdict != numberentry::Verdict::Valid || reading.value <= rule.max,
                        qPrintable(where));
                }
            }
            field->clear();
        }
        QCoreApplication::processEvents();
        for (CustomModalBottomSheet* sheet : CustomModalBottomSheet::openSheets(&window)) {
            sheet->closeWith();
        }
        qInfo().noquote() << QStringLiteral("%1: %2 number fields").arg(screen).arg(visited);
        _visitedTotal += visited;
        QVERIFY2(outside.isEmpty(),
                 qPrintable(screen + QStringLiteral(": number fields outside the number entry: ") +
                            outside.join(QStringLiteral(", "))));
    }

private slots:
    void initTestCase() {
        _gate.answer = [](AccessFlag) { return FlagAnswer::Granted; };
        QVERIFY(_prepare());
    }
    void cleanupTestCase() {
        qInfo().noquote() << QStringLiteral("number fields visited in all: %1").arg(_visitedTotal);
        constants::clearUser();
    }

    void everyPageOfThePageTable() {
        for (int i = 0; i < entry_pages::kCount; ++i) {
            _walk(entry_pages::page(i).viewName, entry_pages::createPage(DB::instance(), i));
            if (QTest::currentTestFailed()) {
                return;
            }
        }
    }

    void viewsOpenedByName() {
        _walk(QStringLiteral("SearchedBarcode (a counted and a weighed line)"),
              viewfactory::create(DB::instance(), QStringLiteral("SearchedBarcode"),
                                  QStringLiteral("222")));
        _walk(QStringLiteral("AddStoreProduct"),
              viewfactory::create(DB::instance(), QStringLiteral("AddStoreProduct")));
        _walk(QStringLiteral("EditeStoreProduct"),
              viewfactory::create(DB::instance(), QStringLiteral("EditeStoreProduct"), kProductId));
        _walk(QStringLiteral("AddNewStoreFactor"),
              viewfactory::create(DB::instance(), QStringLiteral("AddNewStoreFactor")));
    }

    // The sign-in and sign-up screens come before any page: their phone fields are number
    // entries too.
    void signInScreens() {
        _walk(QStringLiteral("LoginScreen"), new LoginScreen(DB::instance()));
        _walk(QStringLiteral("SignUpScreen"), new SignUpScreen(DB::instance()));
    }

    // The one-time code's boxes keep one digit each, typed in any script; a letter or a paste
    // longer than the code is refused where it is typed.
    void oneTimeCodeBoxes() {
        OtpCodeField field;
        QStringList completed;
        connect(&field, &OtpCodeField::completed, this,
                [&completed](const QString& code) { completed << code; });
        field.show();
        QApplication::setActiveWindow(&field);
        QVERIFY(QTest::qWaitForWindowActive(&field));
        for (int i = 0; i < OtpCodeField::kLength; ++i) {
            QVERIFY2(NumberEntry::of(field.box(i)), qPrintable(QStringLiteral("box %1").arg(i)));
        }
        field.box(0)->setFocus();
        typeText(field.box(0), QStringLiteral("a-"));
        field.box(0)->insert(QStringLiteral("99999999999999999999"));
        QCOMPARE(field.code(), QString());
        const QString typed = QStringLiteral("۱٢3۴");
        for (const QChar digit : typed) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            typeText(focused, QString(digit));
        }
        QCOMPARE(field.code(), QStringLiteral("1234"));
        QCOMPARE(completed, QStringList{QStringLiteral("1234")});
    }

    void sheetsOpenedFromThePages() {
        const QList<QVariantMap> staff{QVariantMap{{"id", 4},
                                                   {"name", QStringLiteral("رضا")},
                                                   {"baseSalary", 150000000},
                                                   {"isActive", 1}}};
        const std::vector<std::pair<QString, std::function<QWidget*()>>> sheets{
            {QStringLiteral("BulkPriceSheet"), [] { return new BulkPriceSheet(2); }},
            {QStringLiteral("EmployeeForm"), [] { return new EmployeeForm(std::nullopt); }},
            {QStringLiteral("SalarySlipForm"), [staff] { return new SalarySlipForm(staff); }},
            {QStringLiteral("AttendanceForm"), [staff] { return new AttendanceForm(staff); }},
            {QStringLiteral("AddNewExpense"), [] { return new AddNewExpense; }},
            {QStringLiteral("DebtPaymentSheet"),
             [] { return new DebtPaymentSheet(100000, [] { return false; }); }},
            {QStringLiteral("AddProductCount"),
             [] {
                 return new AddProductCount(DB::instance(), kProductId, QStringLiteral("قهوه"),
                                            QStringLiteral("عدد"), 5, 15000, 9000);
             }},
            {QStringLiteral("MinusProductCount"),
             [] {
                 return new MinusProductCount(DB::instance(), kProductId, QStringLiteral("قهوه"),
                                              500, 9000);
             }},
            {QStringLiteral("AddStoreNewInvoice (a weighed line)"),
             [] {
                 auto* sheet = new AddStoreNewInvoice(DB::instance());
                 sheet->_toggleSelection(kWeighedId);
                 sheet->_toggleSelection(kProductId);
                 return sheet;
             }},
            {QStringLiteral("IncreaseMessageCount"), [] { return new IncreaseMessageCount; }},
            {QStringLiteral("Tables"), [] { return new Tables; }},
            {QStringLiteral("AddNewUser"), [] { return new AddNewUser(DB::instance()); }},
            {QStringLiteral("SelectProduct"), [] { return new SelectProduct; }},
            {QStringLiteral("AddAddress"), [] { return new AddAddress; }},
            {QStringLiteral("AddNewStoreProvider"),
             [] { return new AddNewStoreProvider(DB::instance()); }},
            {QStringLiteral("AddNewStoreInitFactor"),
             [] { return new AddNewStoreInitFactor(DB::instance()); }},
            {QStringLiteral("AddInitStoreProduct"), [] { return new AddInitStoreProduct; }},
            {QStringLiteral("LineEditDialog (price)"),
             [] {
                 LineEditDialog::Options o;
                 o.rule = numberentry::toman(false);
                 o.value = QStringLiteral("15000");
                 return new LineEditDialog(o);
             }},
        };
        for (const auto& [name, make] : sheets) {
            _walk(name, make());
            if (QTest::currentTestFailed()) {
                return;
            }
        }
    }
};

QTEST_MAIN(NumberFieldsTest)
#include "number_fields_test.moc"
