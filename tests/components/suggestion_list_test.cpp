/*
 * Exercises a suggestion list attached to a line edit inside a scrolling page. The list hands its
 * query to the page's filter, which records it, rebuilds `hits` and returns their number; the row
 * builder then reads `hits` by index. A picked index therefore refers to the latest filtered hits,
 * not to `items`. Each test makes its own page and waits until it is exposed, so positions are
 * real and the recorded queries start empty.
 */
#include "components/suggestion_list.h"

#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// A page that scrolls, with a search field among tall blocks and a suggestion list of fruit.
class SuggestionPage : public QWidget {
public:
    SuggestionPage() {
        resize(500, 400);
        auto* outer = new QVBoxLayout(this);
        scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* spacer = new QWidget(content);
        spacer->setFixedHeight(150);
        column->addWidget(spacer);
        field = new QLineEdit(content);
        column->addWidget(field);
        other = new QLineEdit(content);
        column->addWidget(other);
        auto* tail = new QWidget(content);
        // Far taller than the 400 pixel page, so the scroll bar has a range and the field can be
        // moved.
        tail->setFixedHeight(900);
        column->addWidget(tail);
        scroll->setWidget(content);
        outer->addWidget(scroll);
        list = new SuggestionList(
            field,
            [this](const QString& query) {
                queries.append(query);
                hits.clear();
                for (const QString& item : items) {
                    // Only the item is lower-cased, because the query arrives in lower case
                    // already: "ap" finds Apple and apricot but not Banana. An empty query keeps
                    // all the items.
                    if (query.isEmpty() || item.toLower().contains(query)) {
                        hits.append(item);
                    }
                }
                return int(hits.size());
            },
            [this](int index) { return new QLabel(hits.at(index)); }, QStringLiteral("یافت نشد"));
    }

    QScrollArea* scroll;
    QLineEdit* field;
    QLineEdit* other;
    SuggestionList* list;
    QStringList items{QStringLiteral("Apple"), QStringLiteral("apricot"), QStringLiteral("Banana")};
    QStringList hits;
    QStringList queries;
};

class SuggestionListTest : public QObject {
    Q_OBJECT
private slots:
    void opensUnderTheFieldAsWideAsIt();
    void filtersOnlyAfterTypingStops();
    void clearButtonEmptiesAndOpensAtOnce();
    void followsScrollingAndClosesOnATapOutside();
    void tapOnARowReportsIt();
    void fieldDeletedWhileFocusedAndOpen();
};

void SuggestionListTest::opensUnderTheFieldAsWideAsIt() {
    SuggestionPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTest::mouseClick(page.field, Qt::LeftButton);
    QVERIFY(page.list->isOpen());
    QCOMPARE(page.list->rowCount(), 3);
    QFrame* panel = page.list->panel();
    // A y equal to the field's height is the first pixel row below it, so the panel's top is
    // expected exactly `kGap` further down.
    const QPoint fieldBottom = page.field->mapTo(&page, QPoint(0, page.field->height()));
    QCOMPARE(panel->pos(), fieldBottom + QPoint(0, SuggestionList::kGap));
    QCOMPARE(panel->width(), page.field->width());
    QVERIFY(panel->height() <= SuggestionList::kMaxHeight);
}

void SuggestionListTest::filtersOnlyAfterTypingStops() {
    SuggestionPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.field->setFocus();
    QTest::keyClicks(page.field, QStringLiteral("  AP"));
    // Typing schedules one filter for the whole burst, with the text trimmed and lower-cased.
    QVERIFY(!page.list->isOpen());
    QTRY_VERIFY(page.list->isOpen());
    // Comparing the whole list of queries shows that neither the focus nor the prefix "a" ran a
    // filter of its own.
    QCOMPARE(page.queries, QStringList{QStringLiteral("ap")});
    QCOMPARE(page.list->rowCount(), 2);
    // The field's text is now "apzz", which matches nothing, so the panel shows its empty label in
    // place of rows.
    QTest::keyClicks(page.field, QStringLiteral("zz"));
    QTRY_COMPARE(page.queries.size(), 2);
    QCOMPARE(page.list->rowCount(), 0);
    QVERIFY(page.list->panel()->findChild<QLabel*>(QStringLiteral("suggestionEmpty")));
}

void SuggestionListTest::clearButtonEmptiesAndOpensAtOnce() {
    SuggestionPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.field->setText(QStringLiteral("ban"));
    QAction* clear = nullptr;
    // The clear button has no name to look up, so it is found as the visible action with a
    // tooltip; it must be sought while the field holds text.
    for (QAction* action : page.field->actions()) {
        if (action->isVisible() && !action->toolTip().isEmpty()) {
            clear = action;
        }
    }
    QVERIFY(clear);
    clear->trigger();
    QVERIFY(page.field->text().isEmpty());
    // Checked without waiting, unlike the typing test: clearing must skip the typing delay.
    QVERIFY(page.list->isOpen());
    QCOMPARE(page.list->rowCount(), 3);
    QVERIFY(!clear->isVisible());
}

void SuggestionListTest::followsScrollingAndClosesOnATapOutside() {
    SuggestionPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.list->open();
    const QPoint before = page.list->panel()->pos();
    page.scroll->verticalScrollBar()->setValue(60);
    // Scrolling down by 60 moves the field up by 60, and the panel must move with it.
    QTRY_COMPARE(page.list->panel()->pos(), before - QPoint(0, 60));
    // This point lies in the blank space above the field, clear of both the field and the panel.
    QTest::mouseClick(page.scroll->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!page.list->isOpen());
}

void SuggestionListTest::tapOnARowReportsIt() {
    SuggestionPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QList<int> picked;
    connect(page.list, &SuggestionList::picked, this, [&](int index) { picked.append(index); });
    page.field->setText(QStringLiteral("b"));
    page.list->open();
    QFrame* panel = page.list->panel();
    QWidget* row = nullptr;
    // QLabel is a QFrame too, so the search also returns labels; the `suggestionRow` property
    // singles out the row.
    for (QFrame* frame : panel->findChildren<QFrame*>()) {
        if (frame->property("suggestionRow").isValid()) {
            row = frame;
        }
    }
    QVERIFY(row);
    QTRY_VERIFY(row->isVisible());
    QTest::mouseClick(row, Qt::LeftButton);
    // Banana is the only hit for "b", so its index is 0, though it stands at 2 in `items`.
    QCOMPARE(picked, QList<int>{0});
    QCOMPARE(page.hits.at(picked.first()), QStringLiteral("Banana"));
}

// A form that goes away with the list open: the field's own destructor still sends it events
// (losing the focus, the pointer leaving) after it has stopped being a line edit.
void SuggestionListTest::fieldDeletedWhileFocusedAndOpen() {
    SuggestionPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.activateWindow();
    // Puts the pointer over the field and then gives it the focus, so that deleting it has both a
    // leave and a focus loss to deliver.
    QTest::mouseMove(page.field);
    QTest::mouseClick(page.field, Qt::LeftButton);
    QTRY_VERIFY(page.field->hasFocus());
    QVERIFY(page.list->isOpen());
    // A guarded pointer turns null when the panel is destroyed, which a plain one could not show.
    const QPointer<QFrame> panel = page.list->panel();
    // The field leaves its parent as it dies, so the page will not delete it again; `page.field`
    // must not be used from here on.
    delete page.field;
    QTRY_VERIFY(!panel);
    QVERIFY(page.other->isVisible());
}

QTEST_MAIN(SuggestionListTest)
#include "suggestion_list_test.moc"
