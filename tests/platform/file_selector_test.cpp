/*
 * Checks how file type groups become a dialog name filter and what the dialog-backed selector
 * returns for opening, saving, choosing a folder and cancelling. The dialog tests drive a real
 * QFileDialog: each one queues an action, then makes a selector call that blocks while the dialog
 * is open. The action runs from the dialog's own event loop and closes it, which lets the call
 * return. It therefore has to be queued before the selector call.
 */
#include "platform/file_selector.h"
#include "support/test_env.h"
#include "ui/dialog_file_selector.h"

#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Acts on the file dialog once it is open and modal.
void whenDialogOpens(std::function<void(QFileDialog*)> act) {
    // The zero timer fires only when an event loop runs, which here is the one inside the blocking
    // selector call. If the modal file dialog is not up yet, the helper queues itself again. A
    // dialog that never appears is therefore polled for without end.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            whenDialogOpens(act);
            return;
        }
        act(dialog);
    });
}

}  // namespace

class FileSelectorTest : public QObject {
    Q_OBJECT
private slots:
    void nameFilter_data() {
        QTest::addColumn<QList<FileTypeGroup>>("groups");
        QTest::addColumn<QString>("filter");
        // Each extension gets a "*." prefix and the patterns are joined by spaces inside the
        // brackets.
        QTest::newRow("one group") << QList<FileTypeGroup>{{"تصاویر", {"png", "jpg", "jpeg"}}}
                                   << "تصاویر (*.png *.jpg *.jpeg)";
        // Groups are joined by ";;", and a group with no extensions becomes the match-all pattern
        // "*".
        QTest::newRow("two groups")
            << QList<FileTypeGroup>{{"JSON", {"json"}}, {"همه", {}}} << "JSON (*.json);;همه (*)";
        // ".PDF" loses its dot and its capitals, which makes it equal to "pdf", so one pattern is
        // left.
        QTest::newRow("dots, case and repeats")
            << QList<FileTypeGroup>{{"PDF", {".PDF", "pdf"}}} << "PDF (*.pdf)";
        // A bare "*" contributes nothing, and "json;;*" keeps only "json". Otherwise the ";;"
        // would begin a second filter entry.
        QTest::newRow("wildcards cannot widen")
            << QList<FileTypeGroup>{{"Backup", {"*", "json;;*"}}} << "Backup (*.json)";
        // With an empty label, the pattern itself serves as the label.
        QTest::newRow("no label") << QList<FileTypeGroup>{{"", {"csv"}}} << "*.csv (*.csv)";
        // Brackets in the label go, so the only bracketed part left is the pattern list.
        QTest::newRow("brackets in the label")
            << QList<FileTypeGroup>{{"x (y)", {"txt"}}} << "x y (*.txt)";
        QTest::newRow("nothing") << QList<FileTypeGroup>{} << "";
    }
    void nameFilter() {
        QFETCH(QList<FileTypeGroup>, groups);
        QFETCH(QString, filter);
        QCOMPARE(fileDialogNameFilter(groups), filter);
    }

    void cancelledDialogGivesNothing() {
        DialogFileSelector selector;
        whenDialogOpens([](QFileDialog* dialog) { dialog->reject(); });
        QCOMPARE(selector.openFile("انتخاب فایل", {{"JSON", {"json"}}}), QString());
        whenDialogOpens([](QFileDialog* dialog) { dialog->reject(); });
        QVERIFY(selector.openFiles("انتخاب فایل", {}).isEmpty());
    }

    void chosenFileIsReturned() {
        const QString folder = testenv::freshDir(QStringLiteral("file_selector_open"));
        const QString path = folder + QStringLiteral("/formulas.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        DialogFileSelector selector;
        QStringList offered;
        whenDialogOpens([&](QFileDialog* dialog) {
            offered = dialog->nameFilters();
            dialog->selectFile(path);
            // QFileDialog declares accept() protected, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QCOMPARE(selector.openFile("بازیابی", {{"JSON", {"json"}}}, folder), path);
        QCOMPARE(offered, QStringList{"JSON (*.json)"});
    }

    void saveOffersOnlyTheSuggestedName() {
        const QString folder = testenv::freshDir(QStringLiteral("file_selector_save"));
        DialogFileSelector selector;
        // Nothing is selected before accepting, so the returned path comes purely from the
        // suggested name and the start folder.
        whenDialogOpens([](QFileDialog* dialog) { QMetaObject::invokeMethod(dialog, "accept"); });
        // A suggestion carrying folders does not move the dialog out of its folder.
        const QString chosen =
            selector.saveLocation("پشتیبان", "../../backup.json", {{"JSON", {"json"}}}, folder);
        QCOMPARE(chosen, folder + QStringLiteral("/backup.json"));
    }

    void folderIsReturned() {
        const QString folder = testenv::freshDir(QStringLiteral("file_selector_folder"));
        DialogFileSelector selector;
        whenDialogOpens([&](QFileDialog* dialog) {
            dialog->selectFile(folder);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QCOMPARE(selector.directoryPath("پوشه", folder), folder);
    }
};

QTEST_MAIN(FileSelectorTest)
#include "file_selector_test.moc"
