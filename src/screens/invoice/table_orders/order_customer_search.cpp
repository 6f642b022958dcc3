/*
 * Turns typing in a customer field into a database search and a floating list of hits. An edit
 * restarts a single-shot timer, whose timeout runs the search on a worker; the answer replaces the
 * stored hits, and the overlay is then rebuilt from them or removed. Row numbers in the overlay
 * are positions in the stored hits, so a change to the hits must be followed by a rebuild or a
 * removal. A choice closes the overlay, fills the field with the phone number and then calls the
 * callback.
 */
#include "screens/invoice/table_orders/order_customer_search.h"

#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "theme/app_theme.h"
#include "util/worker_result.h"

namespace {

constexpr int kRowHeight = 44;
constexpr int kListMaxHeight = 250;

}  // namespace

OrderCustomerSearch::OrderCustomerSearch(DB& db, OrderSheet sheetKind, QLineEdit* field,
                                         std::function<void(const StoreUser&)> chosen,
                                         QObject* parent)
    : QObject(parent), _db(db), _sheetKind(sheetKind), _field(field), _chosen(std::move(chosen)) {
    _timer.setSingleShot(true);
    _timer.setInterval(kDelayMs);
    connect(&_timer, &QTimer::timeout, this, &OrderCustomerSearch::search);
    // textEdited reports only the user's edits, so the setText in choose() starts no new search.
    connect(field, &QLineEdit::textEdited, this, &OrderCustomerSearch::_onTextChanged);
    field->installEventFilter(this);
}

OrderCustomerSearch::~OrderCustomerSearch() {
    // The overlay is a child of the window, not of this object, so it would stay on screen if it
    // were not removed here.
    _removeUserOverlay();
}

bool OrderCustomerSearch::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the field's own destructor sends events here, and reading the guarded
    // pointer then would cast an object that is no longer a line edit.
    if (event->type() == QEvent::MouseButtonPress && watched == _field &&
        !_userSuggestions.isEmpty()) {
        // Opened from the event loop, after the field has handled the press that is still being
        // delivered here.
        QTimer::singleShot(0, this, &OrderCustomerSearch::_showUserOverlay);
    }
    return QObject::eventFilter(watched, event);
}

void OrderCustomerSearch::_onTextChanged(const QString& text) {
    // Each qualifying edit restarts the delay, so edits at 0, 100 and 200 ms lead to one search at
    // 500 ms.
    if (orderentry::customerSearchStarts(text, _sheetKind)) {
        _timer.start();
        return;
    }
    _timer.stop();
    // The new-order sheet keeps its hits here, so a tap on the field can show them again; the
    // checkout forgets them.
    if (_sheetKind == OrderSheet::Checkout) {
        _userSuggestions.clear();
    }
    _removeUserOverlay();
}

void OrderCustomerSearch::search() {
    if (!_field) {
        return;
    }
    // On a worker: a text matching nobody reads every customer. The field stays responsive, and
    // only the answer of the latest search is shown.
    const int generation = ++_generation;
    workerresult::onResult(this, orderentry::searchCustomersAsync(_db, _field->text(), _sheetKind),
                           [this, generation](const ReadResult<QList<StoreUser>>& answer) {
                               if (generation != _generation) {
                                   return;
                               }
                               if (!answer.ok) {
                                   qDebug() << "customer search failed:" << answer.error;
                                   return;  // the earlier hits and list stay
                               }
                               _userSuggestions = answer.value;
                               if (!_userSuggestions.isEmpty()) {
                                   _showUserOverlay();
                               } else {
                                   // An empty answer closes the list in both sheets rather than
                                   // leaving stale rows.
                                   _removeUserOverlay();
                               }
                           });
}

bool OrderCustomerSearch::overlayShown() const {
    return _userOverlay && !_userOverlay->isHidden();
}

void OrderCustomerSearch::_showUserOverlay() {
    _removeUserOverlay();
    if (!_field) {
        return;
    }
    QWidget* host = _field->window();
    auto* frame = new QFrame(host);
    frame->setObjectName(QStringLiteral("customerSuggestions"));
    frame->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(4, 4, 4, 4);
    _list = new QListWidget(frame);
    _list->setObjectName(QStringLiteral("customerRows"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setTextElideMode(Qt::ElideRight);
    // Rows are added in the order of the hits, because choose() takes the row number as an index.
    for (const StoreUser& user : std::as_const(_userSuggestions)) {
        const bool checkout = _sheetKind == OrderSheet::Checkout;
        const QString name = !user.name.isEmpty() ? user.name
                             : checkout           ? user.phone
                                                  : QStringLiteral("بدون نام");
        const qint64 badge = checkout ? user.seqId : user.id;
        auto* item = new QListWidgetItem(user.phone + QStringLiteral("   ") + name +
                                             QStringLiteral("  #") + QString::number(badge),
                                         _list);
        item->setSizeHint(QSize(0, kRowHeight));
    }
    layout->addWidget(_list);
    connect(_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(_list->row(item)); });
    AppTheme::whenApplied(frame, [frame](const ThemeColors& c) {
        frame->setStyleSheet(
            QStringLiteral("#customerSuggestions { background: %1; border: 1px solid %2;"
                           " border-radius: 10px; }"
                           "#customerRows::item { border-bottom: 1px solid %2; color: %3; }")
                .arg(cssColor(c.surface), cssColor(c.divider), cssColor(c.title)));
    });
    const int width = _field->width() > 0 ? _field->width() : int(host->width() / 1.2);
    // Each row counts 45 pixels: 3 hits give 10 + 135 = 145, while 6 would give 280 and are cut to
    // 250, where the list scrolls.
    const int height =
        std::min(kListMaxHeight, 10 + int(_userSuggestions.size()) * (kRowHeight + 1));
    const QPoint at = _field->mapTo(host, QPoint(0, _field->height() + 4));
    frame->setGeometry(at.x(), at.y(), width, height);
    _userOverlay = frame;
    // A child added to a window already on screen stays hidden until it is shown; raise() puts it
    // above its siblings.
    frame->show();
    frame->raise();
}

void OrderCustomerSearch::_removeUserOverlay() {
    if (_userOverlay) {
        _userOverlay->hide();
        // Deletion is deferred because choose() can run inside the list's own itemClicked signal,
        // and the sender must outlive that signal.
        _userOverlay->deleteLater();
    }
    _userOverlay = nullptr;
    _list = nullptr;
}

void OrderCustomerSearch::choose(int row) {
    if (row < 0 || row >= _userSuggestions.size() || !_field) {
        return;
    }
    // A copy, so the callback gets intact data even if the hits are replaced meanwhile.
    const StoreUser user = _userSuggestions.at(row);
    _field->clearFocus();
    _removeUserOverlay();
    _field->setText(user.phone);
    if (_chosen) {
        _chosen(user);
    }
}
