#include "ui/persian_locale.h"

#include "theme/app_theme.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QGroupBox>
#include <QPaintEngine>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPrinter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <memory>

// Pop-ups are windows of their own: they follow the application's direction, not the widget
// they open from. Every kind a page opens must read right to left, in Persian.
class PersianLocaleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void popUpsOpenRightToLeft_data();
    void popUpsOpenRightToLeft();
    void qtsOwnTextsArePersian();
    void fileDialogListIsPersian_data();
    void fileDialogListIsPersian();
    void fileDialogShowsNoEnglish();
    void fileDialogPathReadsLeftToRight_data();
    void fileDialogPathReadsLeftToRight();
    void fileDialogFolderBoxReadsLeftToRight_data();
    void fileDialogFolderBoxReadsLeftToRight();
    void printDialogShowsNoEnglish();
    void printDialogOptionsButtonShowsWhereTheyOpen_data();
    void printDialogOptionsButtonShowsWhereTheyOpen();
    void qtsOwnTextsKeepTheirLettersJoined_data();
    void qtsOwnTextsKeepTheirLettersJoined();
    void plainTextLinesStartAtTheFieldsOwnSide_data();
    void plainTextLinesStartAtTheFieldsOwnSide();
};

namespace {

// A folder and a 1.5 MiB file changed on 1405/09/24 10:34, in a file dialog drawn by Qt and
// shown (not run), its list loaded.
struct ShownFileDialog {
    QTemporaryDir folder;
    std::unique_ptr<QFileDialog> dialog;

    bool open() {
        if (!folder.isValid() || !QDir(folder.path()).mkdir(QStringLiteral("اسناد"))) {
            return false;
        }
        QFile file(folder.filePath(QStringLiteral("فاکتور.pdf")));
        if (!file.open(QIODevice::WriteOnly) || !file.resize(1572864)) {
            return false;
        }
        file.close();
        if (!file.open(QIODevice::ReadWrite) ||
            !file.setFileTime(QDateTime(QDate(2026, 12, 15), QTime(10, 34)),
                              QFileDevice::FileModificationTime)) {
            return false;
        }
        file.close();
        dialog = std::make_unique<QFileDialog>(nullptr, QStringLiteral("بازیابی"), folder.path());
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        dialog->setViewMode(QFileDialog::Detail);
        dialog->show();
        return QTest::qWaitForWindowExposed(dialog.get());
    }

    QAbstractItemView* list() const { return dialog->findChild<QTreeView*>("treeView"); }

    // The shown text of a file's column, once the list has it.
    QString shown(const QString& name, int column) const {
        QAbstractItemModel* model = list()->model();
        const QModelIndex root = list()->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            if (index.data().toString() == name) {
                return model->index(row, column, root).data().toString();
            }
        }
        return QStringLiteral("<not listed>");
    }
};

// A surface that keeps the texts drawn on it and where each run of them starts, in the order
// Qt draws them: a run of one direction and script is one item.
class TextRecorder : public QPaintDevice {
public:
    struct Run {
        QString text;
        QRectF place;
    };

    explicit TextRecorder(QSize size) : _size(size) {}
    QPaintEngine* paintEngine() const override { return &_engine; }
    const QList<Run>& runs() const { return _engine.runs; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return _size.width();
            case PdmHeight:
                return _size.height();
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(QPaintDevice::devicePixelRatioFScale());
            default:
                return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(AllFeatures) {}
        QList<Run> runs;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & DirtyTransform) {
                _transform = state.transform();
            }
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            const QRectF local(p.x(), p.y() - item.ascent(), item.width(),
                               item.ascent() + item.descent());
            runs.append({item.text(), _transform.mapRect(local)});
        }
        Type type() const override { return User; }

    private:
        QTransform _transform;
    };

    QSize _size;
    mutable Engine _engine;
};

// The text without its direction marks.
QString withoutMarks(QString text) {
    for (const QChar mark :
         {QChar(0x2066), QChar(0x2067), QChar(0x2068), QChar(0x2069), QChar(0x200E), QChar(0x200F),
          QChar(0x202A), QChar(0x202B), QChar(0x202C)}) {
        text.remove(mark);
    }
    return text;
}

bool hasLatinLetter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

}  // namespace

void PersianLocaleTest::initTestCase() {
    QVERIFY2(installPersianLocale(), "qtbase_fa.qm is missing: install qt6-translations-l10n");
}

void PersianLocaleTest::popUpsOpenRightToLeft_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("fieldLeftToRight");  // a number field set left to right on purpose
    for (const char* kind : {"drop-down list", "menu", "field's context menu", "dialog"}) {
        QTest::newRow(kind) << QString::fromLatin1(kind) << false;
    }
    // A number field is set left to right on purpose; what opens from it still reads right to left.
    for (const char* kind : {"drop-down list", "menu", "field's context menu", "dialog"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 of a left-to-right widget").arg(kind)))
            << QString::fromLatin1(kind) << true;
    }
}

void PersianLocaleTest::popUpsOpenRightToLeft() {
    QFETCH(QString, kind);
    QFETCH(bool, fieldLeftToRight);
    QWidget page;
    page.resize(400, 300);
    if (fieldLeftToRight) {
        page.setLayoutDirection(Qt::LeftToRight);
    }
    auto* combo = new QComboBox(&page);
    combo->addItems({QStringLiteral("رول حرارتی ۸۰ میلیمتر"), QStringLiteral("کاغذ A4")});
    auto* field = new QLineEdit(&page);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QWidget* popUp = nullptr;
    std::unique_ptr<QWidget> owned;
    if (kind == QLatin1String("drop-down list")) {
        combo->showPopup();
        popUp = combo->view()->window();
    } else if (kind == QLatin1String("menu")) {
        auto* menu = new QMenu(&page);
        menu->addAction(QStringLiteral("چاپ"));
        menu->popup(page.mapToGlobal(QPoint(10, 10)));
        popUp = menu;
    } else if (kind == QLatin1String("field's context menu")) {
        owned.reset(field->createStandardContextMenu());
        popUp = owned.get();
    } else {
        auto* dialog = new QDialog(&page);
        dialog->show();
        popUp = dialog;
    }
    QVERIFY(popUp && popUp->isWindow());
    QVERIFY2(popUp->isRightToLeft(), qPrintable(kind));
    if (kind == QLatin1String("drop-down list")) {
        QVERIFY2(combo->view()->isRightToLeft(), "the list's items");
        combo->hidePopup();
    }
}

void PersianLocaleTest::qtsOwnTextsArePersian() {
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    for (QAbstractButton* button : buttons.buttons()) {
        const QString text = button->text().remove(QLatin1Char('&'));
        QVERIFY2(text != QLatin1String("OK") && text != QLatin1String("Cancel"), qPrintable(text));
    }
    // The file dialog's own labels, as the restore and export dialogs show them.
    QVERIFY(QCoreApplication::translate("QFileDialog", "Open") != QLatin1String("Open"));
    QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != QLatin1String("Cancel"));
}

void PersianLocaleTest::fileDialogListIsPersian_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("column");  // Qt's columns: name, size, kind, date of change
    QTest::addColumn<QString>("expected");
    QTest::newRow("a folder's kind") << QStringLiteral("اسناد") << 2 << QStringLiteral("پوشه");
    // Not the desktop's "PDF document", which is in the system's language.
    QTest::newRow("a file's kind, by its suffix")
        << QStringLiteral("فاکتور.pdf") << 2
        << QStringLiteral("\u202Bپروندهٔ \u202Apdf\u202C\u202C");
    QTest::newRow("a folder has no size") << QStringLiteral("اسناد") << 1 << QString();
    QTest::newRow("a file's size in Persian units")
        << QStringLiteral("فاکتور.pdf") << 1 << QStringLiteral("۱٫۵ مگابایت");
    QTest::newRow("a file's date, Jalali, year first")
        << QStringLiteral("فاکتور.pdf") << 3
        << QChar(0x2066) + QStringLiteral("۱۴۰۵/۰۹/۲۴ ۱۰:۳۴") + QChar(0x2069);
}

void PersianLocaleTest::fileDialogListIsPersian() {
    QFETCH(QString, name);
    QFETCH(int, column);
    QFETCH(QString, expected);
    ShownFileDialog files;
    QVERIFY(files.open());
    QVERIFY(files.list());
    QTRY_VERIFY(files.shown(name, 0) == name);
    QTRY_COMPARE(files.shown(name, column), expected);
}

// Every label, button, tip and column heading the dialog shows is Persian.
void PersianLocaleTest::fileDialogShowsNoEnglish() {
    ShownFileDialog files;
    QVERIFY(files.open());
    QTRY_VERIFY(files.shown(QStringLiteral("اسناد"), 0) == QStringLiteral("اسناد"));
    QStringList texts;
    for (const QLabel* label : files.dialog->findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const QAbstractButton* button : files.dialog->findChildren<QAbstractButton*>()) {
        texts << button->text() << button->toolTip();
    }
    const QAbstractItemModel* model = files.list()->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        texts << model->headerData(column, Qt::Horizontal).toString();
    }
    for (const QString& kind :
         {files.shown(QStringLiteral("اسناد"), 2), files.shown(QStringLiteral("فاکتور.pdf"), 2)}) {
        texts << QString(kind).remove(QStringLiteral("pdf"));
    }
    for (const QString& text : texts) {
        QVERIFY2(!hasLatinLetter(text), qPrintable(text));
    }
}

void PersianLocaleTest::fileDialogPathReadsLeftToRight_data() {
    QTest::addColumn<QString>("typed");  // "*name": the name after the dialog's folder
    QTest::newRow("a whole path") << QStringLiteral("/home/user/a.pdf");
    QTest::newRow("a path to a Persian name") << QStringLiteral("/home/user/فاکتور.pdf");
    QTest::newRow("a folder's name, its list of matches open") << QStringLiteral("*ا");
}

// A path is left-to-right text: in a right-to-left field its leading slash went to the right end
// ("home/user/a.pdf/"). The field and the list of matches under it read left to right, and the
// typed text starts at the field's left edge.
void PersianLocaleTest::fileDialogPathReadsLeftToRight() {
    QFETCH(QString, typed);
    ShownFileDialog files;
    QVERIFY(files.open());
    QTRY_VERIFY(files.shown(QStringLiteral("اسناد"), 0) == QStringLiteral("اسناد"));
    auto* field = files.dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(field);
    QVERIFY(field->isLeftToRight());
    const bool matching = typed.startsWith(u'*');
    const QString text = matching ? files.folder.path() + u'/' + typed.mid(1) : typed;
    field->setFocus();
    for (const QChar c : text) {  // key by key, as typed; keyClicks takes Latin letters only
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
    }
    QCOMPARE(field->text(), text);

    const auto cursorX = [field](int position) {
        field->setCursorPosition(position);
        return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    };
    QList<int> xs;
    for (int position = 0; position <= text.size(); ++position) {
        xs << cursorX(position);
    }
    const int leftmost = *std::min_element(xs.begin(), xs.end());
    QVERIFY2(leftmost < field->width() / 4, qPrintable(QString::number(leftmost)));
    // The leading slash is drawn first, at the left, before the folder after it.
    QVERIFY2(xs[0] == leftmost && xs[0] < xs[1],
             qPrintable(QStringLiteral("%1 %2").arg(xs[0]).arg(xs[1])));
    if (matching) {
        QVERIFY(field->completer());
        QAbstractItemView* matches = field->completer()->popup();
        QTRY_VERIFY(matches->isVisible());
        QVERIFY(matches->window()->isLeftToRight());
        QVERIFY(matches->isLeftToRight());
    }
}

void PersianLocaleTest::fileDialogFolderBoxReadsLeftToRight_data() {
    QTest::addColumn<QString>("folder");  // made inside the dialog's folder, which it then shows
    QTest::newRow("the dialog's own folder") << QString();
    QTest::newRow("a Persian folder's name at the path's end") << QStringLiteral("اسناد");
    QTest::newRow("a path longer than the box") << QStringLiteral(
        "a_folder_with_a_very_long_name_for_the_box/another_folder_with_a_long"
        "_name_that_does_not_fit/and_a_third_one_to_be_sure");
}

// The folder box ("look in") shows the path of the folder shown. Qt drew it in the application's
// direction: its leading slash at the right end ("tmp/x/"), and a box set left to right cut the
// path under its icon. The path reads from its slash at the left, whole or shortened in the
// middle, inside the field and clear of the icon.
void PersianLocaleTest::fileDialogFolderBoxReadsLeftToRight() {
    QFETCH(QString, folder);
    // The program's look: its style sheet draws the box's text its own way.
    AppTheme::apply(AppTheme::lightTheme());
    ShownFileDialog files;
    QVERIFY(files.open());
    if (!folder.isEmpty()) {
        QVERIFY(QDir(files.folder.path()).mkpath(folder));
        files.dialog->setDirectory(files.folder.filePath(folder));
    }
    auto* box = files.dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    QVERIFY(box);
    const QString path = QDir::toNativeSeparators(files.dialog->directory().absolutePath());
    QTRY_COMPARE(box->currentText(), path);

    TextRecorder drawn(box->size());
    box->render(&drawn);
    QList<TextRecorder::Run> runs;
    for (const TextRecorder::Run& run : drawn.runs()) {
        if (!withoutMarks(run.text).trimmed().isEmpty()) {
            runs << run;
        }
    }
    QVERIFY2(!runs.isEmpty(), "the box shows no path");
    std::sort(runs.begin(), runs.end(),
              [](const auto& a, const auto& b) { return a.place.left() < b.place.left(); });
    QString shown;
    for (const TextRecorder::Run& run : runs) {
        shown += withoutMarks(run.text);
    }
    // Read from left to right, the runs give the path from its leading slash.
    QVERIFY2(shown.startsWith(u'/'), qPrintable(shown));
    const bool shortened = shown.contains(QChar(0x2026));
    QVERIFY2(shortened ? path.startsWith(shown.section(QChar(0x2026), 0, 0)) &&
                             path.endsWith(shown.section(QChar(0x2026), 1))
                       : shown == path,
             qPrintable(shown));
    if (folder.size() > 40) {
        QVERIFY(shortened);
    }

    QStyleOptionComboBox option;
    option.initFrom(box);
    option.iconSize = box->iconSize();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, box);
    // The icon sits at the field's right end in a right-to-left box.
    const int iconLeft = field.right() - box->iconSize().width();
    for (const TextRecorder::Run& run : runs) {
        QVERIFY2(run.place.left() >= field.left() && run.place.right() <= iconLeft,
                 qPrintable(QStringLiteral("%1 at %2..%3, field %4..%5")
                                .arg(run.text)
                                .arg(run.place.left())
                                .arg(run.place.right())
                                .arg(field.left())
                                .arg(iconLeft)));
    }
}

// Every label, button, group, tab and choice of Qt's print dialog, its options shown, is Persian;
// the printer's kind "PDF" is a name.
void PersianLocaleTest::printDialogShowsNoEnglish() {
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        texts << button->text() << button->toolTip();
    }
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
        texts << group->title();
    }
    for (const QTabWidget* tabs : dialog.findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            texts << tabs->tabText(i);
        }
    }
    for (const QComboBox* choices : dialog.findChildren<QComboBox*>()) {
        for (int i = 0; i < choices->count(); ++i) {
            texts << choices->itemText(i);
        }
    }
    // What the machine's printers call themselves (a queue's name, model, place) is theirs, not
    // Qt's.
    QSet<QString> printerOwn;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        printerOwn << info.printerName() << info.description() << info.location()
                   << info.makeAndModel();
    }
    for (QString text : texts) {
        if (printerOwn.contains(text)) {
            continue;
        }
        text.remove(QStringLiteral("PDF"));
        QVERIFY2(!hasLatinLetter(text), qPrintable(text));
    }
}

void PersianLocaleTest::printDialogOptionsButtonShowsWhereTheyOpen_data() {
    QTest::addColumn<int>("taps");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("shown");
    QTest::newRow("options hidden: open below") << 0 << QStringLiteral("▼") << false;
    QTest::newRow("options shown: close") << 1 << QStringLiteral("▲") << true;
    QTest::newRow("options hidden again") << 2 << QStringLiteral("▼") << false;
}

// Qt's "Options >>" and "Options <<", mirrored in right-to-left text, pointed sideways the wrong
// way. The options open under the printer's box: the button marks down to open, up to close.
void PersianLocaleTest::printDialogOptionsButtonShowsWhereTheyOpen() {
    QFETCH(int, taps);
    QFETCH(QString, mark);
    QFETCH(bool, shown);
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QPushButton* options = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text().contains(QStringLiteral("تنظیمات"))) {
            options = button;
        }
    }
    QVERIFY(options);
    for (int i = 0; i < taps; ++i) {
        options->click();
    }
    const QString text = options->text();
    QVERIFY2(text.endsWith(mark), qPrintable(text));
    QVERIFY2(!text.contains(u'<') && !text.contains(u'>'), qPrintable(text));
    auto* printerBox = dialog.findChild<QGroupBox*>();
    auto* optionTabs = dialog.findChild<QTabWidget*>();
    QVERIFY(printerBox && optionTabs);
    QCOMPARE(optionTabs->isVisible(), shown);
    if (shown) {
        QVERIFY(optionTabs->mapTo(&dialog, QPoint(0, 0)).y() >
                printerBox->mapTo(&dialog, QPoint(0, printerBox->height())).y());
    }
}

void PersianLocaleTest::qtsOwnTextsKeepTheirLettersJoined_data() {
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::newRow("a field's menu: paste")
        << QStringLiteral("QLineEdit") << QStringLiteral("&Paste");
    QTest::newRow("a field's menu: copy") << QStringLiteral("QLineEdit") << QStringLiteral("&Copy");
    QTest::newRow("a field's menu: cut") << QStringLiteral("QLineEdit") << QStringLiteral("Cu&t");
    QTest::newRow("the print dialog's printer name")
        << QStringLiteral("QPrintWidget") << QStringLiteral("&Name:");
    QTest::newRow("the print dialog's output file")
        << QStringLiteral("QPrintWidget") << QStringLiteral("Output &file:");
    QTest::newRow("the print dialog's properties")
        << QStringLiteral("QPrintWidget") << QStringLiteral("P&roperties");
    QTest::newRow("the print dialog's print button")
        << QStringLiteral("QPrintDialog") << QStringLiteral("&Print");
}

// Qt marks a letter of its texts with "&" to underline it as an Alt key. Under a Persian letter
// the underline cut the word in two, drawn apart from the letter after it ("پ|رونده", "ن|ام").
// Qt's Persian texts are shown whole, with no marked letter.
void PersianLocaleTest::qtsOwnTextsKeepTheirLettersJoined() {
    QFETCH(QString, context);
    QFETCH(QString, source);
    const QString shown =
        QCoreApplication::translate(context.toLatin1().constData(), source.toLatin1().constData());
    QVERIFY2(shown != source, qPrintable(shown));  // Qt's translation has it
    QVERIFY2(!shown.contains(u'&'), qPrintable(shown));
}

// A several-line field (an SMS template, a note, an address) writes each line from the side its
// direction reads from: a Persian field from the right edge, even a line that opens with a Latin
// word or a figure; a field set left to right on purpose from the left.
void PersianLocaleTest::plainTextLinesStartAtTheFieldsOwnSide_data() {
    QTest::addColumn<bool>("fieldLeftToRight");
    QTest::addColumn<bool>("turnedAfterShowing");
    QTest::addColumn<bool>("fromTheRight");
    QTest::newRow("Persian field") << false << false << true;
    QTest::newRow("left-to-right field") << true << false << false;
    QTest::newRow("turned left to right once shown") << true << true << false;
}

void PersianLocaleTest::plainTextLinesStartAtTheFieldsOwnSide() {
    QFETCH(bool, fieldLeftToRight);
    QFETCH(bool, turnedAfterShowing);
    QFETCH(bool, fromTheRight);
    QWidget page;
    page.resize(500, 300);
    auto* field = new QPlainTextEdit(&page);
    field->resize(480, 280);
    if (fieldLeftToRight && !turnedAfterShowing) {
        field->setLayoutDirection(Qt::LeftToRight);
    }
    field->setPlainText(QStringLiteral("✅ فاکتور شماره $1\n$4 جمع کل\nABC تست\n۱۲۳"));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    if (turnedAfterShowing) {
        field->setLayoutDirection(Qt::LeftToRight);
        QCoreApplication::processEvents();
    }
    const qreal width = field->viewport()->width();
    for (QTextBlock block = field->document()->firstBlock(); block.isValid();
         block = block.next()) {
        QVERIFY(block.layout() && block.layout()->lineCount() > 0);
        const QRectF line = block.layout()->lineAt(0).naturalTextRect();
        const qreal gap = fromTheRight ? width - line.right() : line.left();
        QVERIFY2(
            gap < 24,
            qPrintable(QStringLiteral("\"%1\": %2 px from its edge").arg(block.text()).arg(gap)));
    }
}

QTEST_MAIN(PersianLocaleTest)
#include "persian_locale_test.moc"
