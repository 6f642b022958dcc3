/*
 * Keeps two JSON files per account on disk, the parked invoices and the counter's open tabs, and
 * moves aside a file it cannot use. Parked records live in _held: init fills it through readText,
 * documentOf and recordsOf, and parking or removing calls init first, changes the list and
 * rewrites the file. Tabs are not cached: saveActiveTabsLater leaves the latest set in
 * _waitingTabs for a one-thread pool, and loading them or saving them at once flushes that pool
 * first. Both kinds reach the disk through _write, and notices of moved files gather in
 * _setAsideNotices until takeSetAsideNotices hands them out.
 */
#include "services/held_invoices_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

#include "bus/store_reset.h"
#include "constants.h"
#include "platform/clock.h"
#include "platform/documents_folder.h"
#include "util/digits.h"

namespace {

// A file as read, within the size bound.
struct FileText {
    // text is filled for Text alone and error for Unreadable and TooLarge alone; the loaders take
    // a non-empty error as the sign to set the file aside.
    enum class State { Missing, Text, Unreadable, TooLarge };
    State state = State::Missing;
    QByteArray text;
    QString error;
};

// The file's text; Missing when it is absent or holds only white space, TooLarge past the
// bound. Only a regular file is opened (a named pipe would hold the window in open(), a device
// never ends), and never more than the bound is read, whatever size the file reports.
FileText readText(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone reports false. The second test keeps
    // it from passing as Missing; it falls to the next check and comes back as Unreadable.
    if (!info.exists() && !info.isSymLink()) {
        return {};
    }
    if (!info.isFile()) {
        return {FileText::State::Unreadable, {}, QStringLiteral("not a regular file")};
    }
    QFile file(path);
    if (file.size() > HeldInvoicesService::kMaxFileBytes) {
        return {FileText::State::TooLarge, {}, QStringLiteral("too large")};
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return {FileText::State::Unreadable, {}, file.errorString()};
    }
    // In steps, until its end or just past the bound: a file of the system that says it is
    // empty gives nothing to one read of the bound's size, and may never end.
    // The steps go straight into one buffer sized once for what the file says it holds (the
    // bound for one that says nothing), so reading it never holds more than that buffer.
    constexpr qint64 kStep = 64 * 1024;
    const qint64 reported = file.size();
    QByteArray text;
    // The extra step leaves room for the last read, the one that finds the end: a file of
    // 1,000,000 bytes reserves 1,065,536, so growing by 65,536 once more moves nothing in memory.
    text.reserve(qsizetype((reported > 0 ? std::min(reported, HeldInvoicesService::kMaxFileBytes)
                                         : HeldInvoicesService::kMaxFileBytes) +
                           kStep));
    // With <= a file of exactly the bound gets one more read, which returns 0 and ends the loop; a
    // single byte more makes the text longer than the bound and the result TooLarge.
    while (text.size() <= HeldInvoicesService::kMaxFileBytes) {
        const qsizetype at = text.size();
        text.resize(at + kStep);
        const qint64 got = file.read(text.data() + at, kStep);
        // read gives -1 on failure; counted as 0, it cannot shrink the text below what earlier
        // steps brought.
        text.resize(at + std::max<qint64>(got, 0));
        if (got <= 0) {
            break;
        }
    }
    if (text.size() > HeldInvoicesService::kMaxFileBytes) {
        return {FileText::State::TooLarge, {}, QStringLiteral("too large")};
    }
    if (text.trimmed().isEmpty()) {
        return {};
    }
    return {FileText::State::Text, std::move(text), {}};
}

// The JSON of a file read as text (empty for any other); a parse failure goes to `error`.
QJsonDocument documentOf(const FileText& file, QString* error) {
    // error stays as the caller set it, so the reason readText gave for a file it did not read
    // survives this call.
    if (file.state != FileText::State::Text) {
        return {};
    }
    QJsonParseError parse;
    QJsonDocument document = QJsonDocument::fromJson(file.text, &parse);
    if (parse.error != QJsonParseError::NoError) {
        *error = parse.errorString();
    }
    return document;
}

// What the notice calls each file.
const QString kHeldFileTitle = QStringLiteral("فایل فاکتورهای پارک‌شده");
const QString kTabsFileTitle = QStringLiteral("فایل تب‌های باز صندوق");

QString unreadNotice(const QString& title, const QString& asideName) {
    return title + QStringLiteral(" خوانده نشد و با نام «") + asideName +
           QStringLiteral("» کنار گذاشته شد.");
}

QString tooLargeNotice(const QString& title, const QString& asideName) {
    return title +
           QStringLiteral(
               " بزرگ‌تر از آن بود که باز شود و با نام «") +
           asideName + QStringLiteral("» کنار گذاشته شد.");
}

// The bound is written twice: the file held more than this many, and this many from its start were
// opened.
QString cutNotice(const QString& title, const QString& what, int bound, const QString& asideName) {
    const QString count = persianDigits(QString::number(bound));
    return title + QStringLiteral(" بیش از ") + count + QLatin1Char(' ') + what +
           QStringLiteral(" داشت؛ ") + count + QLatin1Char(' ') + what +
           QStringLiteral(" اول باز شد و کل فایل با نام «") + asideName +
           QStringLiteral("» کنار گذاشته شد.");
}

// The records of a file's list, at most `bound` of them; an element that is no record is
// passed over, logged after `failureLog`.
QList<HeldInvoiceData> recordsOf(const QJsonArray& elements, int bound, const QString& failureLog) {
    QList<HeldInvoiceData> records;
    for (const QJsonValue& element : elements) {
        // Counts converted records, not elements, so a bad element takes no place: with a bound of
        // 100 and 10 bad elements at the start, the records come from elements 11 to 110 if those
        // convert.
        if (records.size() == bound) {
            break;
        }
        // Passed over without a log line; only an object that fails to convert leaves one.
        if (!element.isObject()) {
            continue;
        }
        QString recordError;
        if (auto record = HeldInvoiceData::fromJson(element.toObject(), &recordError)) {
            records.append(*record);
        } else {
            qDebug().noquote() << failureLog + recordError;
        }
    }
    return records;
}

}  // namespace

HeldInvoicesService& HeldInvoicesService::instance() {
    // The language runs this lambda once, on the first call, even when two threads arrive
    // together. The object is not deleted here, so it does not depend on the order in which
    // statics are destroyed.
    static HeldInvoicesService* service = [] {
        auto* created = new HeldInvoicesService;
        // A single thread keeps queued tab writes in order, and the negative expiry keeps that
        // thread alive between them instead of starting a new one after a pause.
        created->_tabsWriter.setMaxThreadCount(1);
        created->_tabsWriter.setExpiryTimeout(-1);
        // The last tabs written before the program ends.
        if (QCoreApplication::instance()) {
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, created,
                             [created] { created->flushActiveTabs(); });
        }
        // The parked records of the store signing out stay in its file, not in memory.
        QObject::connect(&StoreReset::instance(), &StoreReset::forgotten, created,
                         [created] { created->_forgetStore(); });
        return created;
    }();
    return *service;
}

namespace {

QString accountFileName(const QString& stem, qint64 account) {
    // Zero and negative accounts share the unnamed file: the tabs stem gives
    // solvanta_active_tabs_7.json for 7 and solvanta_active_tabs.json for 0.
    return account > 0
               ? stem + QLatin1Char('_') + QString::number(account) + QStringLiteral(".json")
               : stem + QStringLiteral(".json");
}

// The account's file in the documents folder. A file is read and written only under the
// account named in it: the unnamed one (written with no account signed in) is nobody's, and no
// account takes it over.
QString accountFile(const QString& stem, qint64 account) {
    return DocumentsFolder::path() + QLatin1Char('/') + accountFileName(stem, account);
}

// Saved files are found again by these stems; after a change to one, the next load sees no file
// and starts empty.
const QString kHeldStem = QStringLiteral("solvanta_held_invoices");
const QString kTabsStem = QStringLiteral("solvanta_active_tabs");

}  // namespace

// A user without an id gives 0 as well, just as no user does, and so works with the unnamed files.
qint64 HeldInvoicesService::signedInAccount() {
    return constants::hasUser() ? constants::user().id.value_or(0) : 0;
}

QString HeldInvoicesService::heldFileName() {
    return accountFileName(kHeldStem, signedInAccount());
}

QString HeldInvoicesService::activeTabsFileName() {
    return accountFileName(kTabsStem, signedInAccount());
}

// The path for whoever is signed in now. _saveToDisk goes by _loadedAccount instead, and the two
// differ once a caller has loaded another account.
QString HeldInvoicesService::_getFile() const {
    return accountFile(kHeldStem, signedInAccount());
}

QString HeldInvoicesService::_getActiveTabsFile() const {
    return accountFile(kTabsStem, signedInAccount());
}

void HeldInvoicesService::_setCount() {
    _heldCount = int(_held.size());
    emit heldCountChanged(_heldCount);
}

void HeldInvoicesService::init() {
    init(signedInAccount());
}

void HeldInvoicesService::init(qint64 account) {
    if (_isLoaded && _loadedAccount == account) {
        return;
    }
    // Another account's records are dropped before this one's file is read.
    _held.clear();
    _heldFileUnread = false;
    // Set before anything below can save, since _saveToDisk builds its path from this field.
    _loadedAccount = account;
    const QString path = accountFile(kHeldStem, account);
    const FileText file = readText(path);
    QString error = file.error;
    const QJsonDocument document = documentOf(file, &error);
    // JSON that parses but has the wrong form, such as {}, gets an error here and so is set aside
    // like broken text.
    if (error.isEmpty() && file.state == FileText::State::Text && !document.isArray()) {
        error = QStringLiteral("not a list");
    }
    // A Missing file enters neither branch: the account starts with an empty list and no notice.
    if (file.state != FileText::State::Missing && !error.isEmpty()) {
        qDebug().noquote() << "❌ خطا در بارگذاری فاکتورهای معلق: " + error;
        if (!_setAsideUnread(account, path, kHeldFileTitle,
                             file.state == FileText::State::TooLarge)) {
            // Not moved: the next write tries again rather than writing over it.
            _heldFileUnread = true;
        }
    } else if (file.state == FileText::State::Text) {
        const QJsonArray elements = document.array();
        _held = recordsOf(elements, kMaxHeld,
                          QStringLiteral("⚠️ خطا در تبدیل فاکتور معلق: "));
        if (elements.size() > kMaxHeld) {
            // The rename comes before the save, so the records past the bound live on in the
            // renamed file while the shortened list takes the old name.
            if (const auto aside = _setAside(path, QStringLiteral("too-many"))) {
                _noteSetAside(
                    account, cutNotice(kHeldFileTitle, QStringLiteral("فاکتور"), kMaxHeld, *aside));
                _saveToDisk();
            }
        }
    }
    // Set before the signal goes out, so a slot that asks heldCount() or heldInvoices() for the
    // signed-in account gets the new records rather than none.
    _isLoaded = true;
    _setCount();
}

void HeldInvoicesService::parkInvoice(const HeldInvoiceData& record) {
    parkInvoice(signedInAccount(), record);
}

void HeldInvoicesService::parkInvoice(qint64 account, const HeldInvoiceData& record) {
    // The save below rewrites the whole file from _held, so the account's records have to be in
    // memory first; without this they would be lost from the file.
    init(account);
    auto same = std::find_if(_held.begin(), _held.end(),
                             [&](const HeldInvoiceData& held) { return held.id == record.id; });
    // Parking a changed A into [B, A] leaves the order [B, A]; parking a new C then gives [C, B,
    // A].
    if (same != _held.end()) {
        *same = record;
    } else {
        _held.prepend(record);
    }
    _setCount();
    _saveToDisk();
}

void HeldInvoicesService::removeHeldInvoice(const QString& id) {
    removeHeldInvoice(signedInAccount(), id);
}

void HeldInvoicesService::removeHeldInvoice(qint64 account, const QString& id) {
    init(account);
    // An unknown id leaves the list as it is, yet the count is still announced and the file
    // rewritten.
    _held.removeIf([&](const HeldInvoiceData& held) { return held.id == id; });
    _setCount();
    _saveToDisk();
}

namespace {

// Each toJson text is joined in as it stands, so it has to be a complete JSON value or the next
// load sets the whole file aside. No tabs give {"activeIndex":0,"tabs":[]} for index 0, which
// loadActiveTabs reports as nothing.
QByteArray activeTabsText(int activeIndex, const QList<HeldInvoiceData>& tabs) {
    QString list = QStringLiteral("[");
    for (const HeldInvoiceData& tab : tabs) {
        if (list.size() > 1) {
            list += QLatin1Char(',');
        }
        list += tab.toJson();
    }
    list += QLatin1Char(']');
    return (QStringLiteral("{\"activeIndex\":") + QString::number(activeIndex) +
            QStringLiteral(",\"tabs\":") + list + QLatin1Char('}'))
        .toUtf8();
}

}  // namespace

// Uses its arguments and no field, because it runs on the tabs worker as well as on the calling
// thread. unread goes both ways: it tells whether the file there failed to read, and is cleared
// once that file is moved or found gone.
bool HeldInvoicesService::_write(const QString& path, const QByteArray& text, bool* unread,
                                 QString* error) {
    if (*unread && QFile::exists(path)) {
        // Keep what could not be read rather than writing over it.
        const QString aside = path + QStringLiteral(".unreadable-") +
                              Clock::system().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (QFile::rename(path, aside)) {
            qDebug().noquote() << "Unreadable file kept as " + aside;
            *unread = false;
        }
    } else {
        *unread = false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // Until commit succeeds the file under the old name is untouched. A short write, as on a full
    // disk, skips commit, and cancelWriting discards the temporary file.
    if (file.write(text) != text.size() || !file.commit()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

// Writes all of _held under the account it was loaded for, so a change of sign-in since then
// cannot send the records to another account's file. An empty list is written as [], which loads
// back as no records.
bool HeldInvoicesService::_saveToDisk() {
    QString text = QStringLiteral("[");
    for (const HeldInvoiceData& record : _held) {
        if (text.size() > 1) {
            text += QLatin1Char(',');
        }
        text += record.toJson();
    }
    text += QLatin1Char(']');
    QString error;
    if (!_write(accountFile(kHeldStem, _loadedAccount), text.toUtf8(), &_heldFileUnread, &error)) {
        qDebug().noquote() << "❌ خطا در ذخیره فاکتورهای معلق روی دیسک: " + error;
        return false;
    }
    return true;
}

bool HeldInvoicesService::saveActiveTabs(int activeIndex, const QList<HeldInvoiceData>& tabs) {
    return saveActiveTabs(signedInAccount(), activeIndex, tabs);
}

bool HeldInvoicesService::saveActiveTabs(qint64 account, int activeIndex,
                                         const QList<HeldInvoiceData>& tabs) {
    // Lets the worker finish first, so an older set still waiting cannot land on top of this one.
    flushActiveTabs();
    const std::lock_guard<std::mutex> writing(_tabsWriteMutex);
    // _write takes a plain bool pointer and the field is atomic, so a copy goes in and the result
    // is stored back, both while _tabsWriteMutex is held.
    bool unread = _tabsFileUnread;
    QString error;
    const bool written =
        _write(accountFile(kTabsStem, account), activeTabsText(activeIndex, tabs), &unread, &error);
    _tabsFileUnread = unread;
    if (!written) {
        qDebug().noquote() << "❌ خطا در ذخیره تبهای فعال روی دیسک: " + error;
    }
    return written;
}

void HeldInvoicesService::saveActiveTabsLater(int activeIndex, const QList<HeldInvoiceData>& tabs) {
    saveActiveTabsLater(signedInAccount(), activeIndex, tabs);
}

void HeldInvoicesService::saveActiveTabsLater(qint64 account, int activeIndex,
                                              const QList<HeldInvoiceData>& tabs) {
    bool start = false;
    {
        const std::lock_guard<std::mutex> lock(_tabsMutex);
        // A filled slot means a task is already queued and will take whatever the slot holds then.
        // Three saves during a running write queue one task: the first fills the slot, the others
        // replace its content, and the third set is written.
        start = !_waitingTabs.has_value();
        // The path is settled at the call, not when the worker runs, so a sign-in in between does
        // not redirect the write.
        _waitingTabs = TabsWrite{accountFile(kTabsStem, account), activeIndex, tabs};
    }
    if (start) {
        _tabsWriter.start([this] { _writeWaitingTabs(); });
    }
}

void HeldInvoicesService::_writeWaitingTabs() {
    const std::lock_guard<std::mutex> writing(_tabsWriteMutex);
    std::optional<TabsWrite> job;
    {
        // Held just for the swap; the JSON is built and written after its release, so
        // saveActiveTabsLater does not wait for the disk. toJson therefore runs on the worker
        // thread here.
        const std::lock_guard<std::mutex> lock(_tabsMutex);
        job.swap(_waitingTabs);
    }
    if (!job) {
        return;
    }
    bool unread = _tabsFileUnread;
    QString error;
    if (!_write(job->path, activeTabsText(job->activeIndex, job->tabs), &unread, &error)) {
        qDebug().noquote() << "❌ خطا در ذخیره تبهای فعال روی دیسک: " + error;
    }
    _tabsFileUnread = unread;
}

// Blocks with no time limit. A task of _tabsWriter must not call it, as it would wait for itself.
void HeldInvoicesService::flushActiveTabs() {
    _tabsWriter.waitForDone();
}

std::optional<std::pair<int, QList<HeldInvoiceData>>> HeldInvoicesService::loadActiveTabs() {
    return loadActiveTabs(signedInAccount());
}

std::optional<std::pair<int, QList<HeldInvoiceData>>> HeldInvoicesService::loadActiveTabs(
    qint64 account) {
    flushActiveTabs();
    const QString path = accountFile(kTabsStem, account);
    const FileText file = readText(path);
    if (file.state == FileText::State::Missing) {
        return std::nullopt;
    }
    QString error = file.error;
    const QJsonDocument document = documentOf(file, &error);
    if (error.isEmpty() && file.state == FileText::State::Text && !document.isObject()) {
        error = QStringLiteral("not an object");
    }
    const QJsonObject root = document.object();
    const QJsonValue tabsValue = root.value(QStringLiteral("tabs"));
    // An object with no tabs member is no error: it ends below as an empty list and the file
    // stays. A member of another type, as in {"tabs":5}, sets the file aside.
    if (error.isEmpty() && !tabsValue.isUndefined() && !tabsValue.isArray()) {
        error = QStringLiteral("tabs is not a list");
    }
    if (!error.isEmpty()) {
        qDebug().noquote() << "❌ خطا در بارگذاری تبهای فعال: " + error;
        if (!_setAsideUnread(account, path, kTabsFileTitle,
                             file.state == FileText::State::TooLarge)) {
            // Not moved: the next write tries again rather than writing over it.
            _tabsFileUnread = true;
        }
        return std::nullopt;
    }
    const QJsonValue indexValue = root.value(QStringLiteral("activeIndex"));
    int index = 0;
    // A whole number such as 2 is taken; one with a fraction, such as 2.5, or a value that is no
    // number leaves the index at 0.
    if (indexValue.isDouble() && indexValue.toVariant().typeId() != QMetaType::Double) {
        // Brought into int range before narrowing, so 3000000000 becomes 2147483647 instead of
        // wrapping to a negative number.
        index = int(std::clamp<qint64>(indexValue.toInteger(), INT_MIN, INT_MAX));
    }
    const QJsonArray elements = tabsValue.toArray();
    const QList<HeldInvoiceData> tabs = recordsOf(
        elements, kMaxTabs,
        QStringLiteral("⚠️ خطا در تبدیل اطلاعات تب فاکتور: "));
    if (tabs.isEmpty()) {
        return std::nullopt;
    }
    // clamp needs a list that is not empty, which the return above ensures; otherwise its upper
    // limit would be -1. With three tabs a stored 5 becomes 2 and -1 becomes 0.
    index = std::clamp(index, 0, int(tabs.size()) - 1);
    if (elements.size() > kMaxTabs) {
        // The kept tabs are written back at once, so the next load finds a file within the bound
        // and leaves no second notice.
        if (const auto aside = _setAside(path, QStringLiteral("too-many"))) {
            _noteSetAside(account,
                          cutNotice(kTabsFileTitle, QStringLiteral("تب"), kMaxTabs, *aside));
            (void)saveActiveTabs(account, index, tabs);
        }
    }
    return std::pair{index, tabs};
}

std::optional<QString> HeldInvoicesService::_setAside(const QString& path, const QString& why) {
    const QString aside = path + QLatin1Char('.') + why + QLatin1Char('-') +
                          Clock::system().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // QFile::rename does not replace an existing file: a second move of the same file for the same
    // reason within one second fails and leaves it in place.
    if (!QFile::rename(path, aside)) {
        qWarning().noquote() << "The file could not be set aside:" << path;
        return std::nullopt;
    }
    qDebug().noquote() << "File set aside as " + aside;
    return QFileInfo(aside).fileName();
}

bool HeldInvoicesService::_setAsideUnread(qint64 account, const QString& path, const QString& title,
                                          bool tooLarge) {
    const auto aside =
        _setAside(path, tooLarge ? QStringLiteral("too-large") : QStringLiteral("unreadable"));
    // The notice names the new file, so it is left only after the move worked; on false the
    // callers raise their unread flag and _write tries the move again.
    if (!aside) {
        return false;
    }
    _noteSetAside(account, tooLarge ? tooLargeNotice(title, *aside) : unreadNotice(title, *aside));
    return true;
}

void HeldInvoicesService::_noteSetAside(qint64 account, const QString& text) {
    _setAsideNotices.append({account, text});
}

QStringList HeldInvoicesService::takeSetAsideNotices(qint64 account) {
    QStringList texts;
    // The predicate also collects: removeIf visits the notices in order, so the texts come out
    // oldest first while those of other accounts stay.
    _setAsideNotices.removeIf([&](const std::pair<qint64, QString>& notice) {
        if (notice.first != account) {
            return false;
        }
        texts << notice.second;
        return true;
    });
    return texts;
}

void HeldInvoicesService::_forgetStore() {
    // Comes before the resets because the worker stores _tabsFileUnread when its write ends, which
    // would otherwise undo the reset below. The waiting tabs still reach their own account's file.
    flushActiveTabs();
    _held.clear();
    _isLoaded = false;
    _loadedAccount = 0;
    _heldFileUnread = false;
    _tabsFileUnread = false;
    _setCount();
}

// Unlike _forgetStore this also drops the notices, and it sets the count without emitting
// heldCountChanged.
void HeldInvoicesService::resetForTests() {
    flushActiveTabs();
    _held.clear();
    _isLoaded = false;
    _loadedAccount = 0;
    _heldCount = 0;
    _heldFileUnread = false;
    _tabsFileUnread = false;
    _setAsideNotices.clear();
}
