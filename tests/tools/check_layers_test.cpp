/*
 * Runs the layer checking script on small source trees and compares its verdict with the one each
 * row expects. A row gives the files, whether the tree should pass, and a piece of text the output
 * must hold when it does not. The test body copies the script into a temporary folder, writes the
 * layer order and the row's files around it, and runs it with bash. The script is given no path to
 * the tree, so it has to find it from its own location.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The include and SQL checker run on a small tree of its own: each case is a handful of files,
// the answer the checker must give and a piece of what it must name.
class CheckLayersTest : public QObject {
    Q_OBJECT
private slots:
    void judgesTheTree_data();
    void judgesTheTree();
};

using Files = QList<QPair<QString, QString>>;  // path under src/, contents
// The macro is given the alias because the comma inside the pair type would split its argument in
// two.
Q_DECLARE_METATYPE(Files)

void CheckLayersTest::judgesTheTree_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("named");  // a piece of the output, when it fails

    const QString includeB = QStringLiteral("#include \"screens/b/b.h\"\n");
    const QString includeA = QStringLiteral("#include \"screens/a/a.h\"\n");
    const QString includeC = QStringLiteral("#include \"screens/c/c.h\"\n");

    QTest::newRow("screens one way")
        << Files{{"screens/a/a.cpp", includeB}, {"screens/b/b.h", ""}, {"screens/a/a.h", ""}}
        << true << QString();
    // The folder and its subfolder include each other, yet this passes: a subfolder counts as part
    // of its screen folder, so there is no cycle between folders.
    QTest::newRow("a folder's own subfolder")
        << Files{{"screens/a/sub/x.cpp", includeA},
                 {"screens/a/a.cpp", "#include \"screens/a/sub/x.h\"\n"}}
        << true << QString();
    QTest::newRow("two screen folders include each other")
        << Files{{"screens/a/a.cpp", includeB}, {"screens/b/b.cpp", includeA}} << false
        << QStringLiteral("cycle: ");
    // The chain runs a to b to c and back to a. No two folders include each other directly, so a
    // check of pairs alone would miss it. Only the arrow is expected, which leaves the script free
    // to begin the cycle at any folder.
    QTest::newRow("a cycle through three folders, by headers") << Files{{"screens/a/a.h", includeB},
                                                                        {"screens/b/b.h", includeC},
                                                                        {"screens/c/c.h", includeA}}
                                                               << false << QStringLiteral(" -> ");
    // The text of a statement is enough to fail, even though nothing here runs it.
    QTest::newRow("a statement in a screen")
        << Files{{"screens/a/a.cpp", "auto s = QStringLiteral(\"SELECT id FROM Users\");\n"}}
        << false << QStringLiteral("SQL outside src/db: screens/a/a.cpp");
    // The reverse case: a call to a statement helper fails without any SQL text in the file.
    QTest::newRow("a statement helper called from a service")
        << Files{{"services/s.cpp", "const auto rows = db.selectRows(sql);\n"}} << false
        << QStringLiteral("SQL outside src/db: services/s.cpp");
    QTest::newRow("a query object in the UI layer")
        << Files{{"ui/u.cpp", "QSqlQuery query(db);\n"}} << false
        << QStringLiteral("SQL outside src/db: ui/u.cpp");
    QTest::newRow("statements in the database layer")
        << Files{{"db/d.cpp", "QSqlQuery q; q.exec(QStringLiteral(\"SELECT 1 FROM T\"));\n"}}
        << true << QString();
    // The call is the whole first line of its file, which is why the failing screen row expects
    // the path followed by ":1:".
    const QString reachesTheGlobal =
        QStringLiteral("const auto p = ProductStore(DB::instance()).getProductById(id);\n");
    QTest::newRow("a screen reaching for the database singleton")
        << Files{{"screens/a/a.cpp", reachesTheGlobal}} << false
        << QStringLiteral("a screen calls the database singleton: screens/a/a.cpp:1:");
    QTest::newRow("a component reaching for it in a header")
        << Files{{"components/c.h", "inline DB& db() { return DB::instance(); }\n"}} << false
        << QStringLiteral("singleton: components/c.h:1:");
    QTest::newRow("a screen handed the database; the composition root and services use it")
        << Files{{"screens/a/a.cpp", "const auto p = ProductStore(_db).getProductById(id);\n"},
                 {"ui/router.cpp", reachesTheGlobal},
                 {"services/s.cpp", reachesTheGlobal}}
        << true << QString();
    // The database layer comes before screens in the order written below, so this include points
    // upward. The header itself is not in the tree: the include line alone is judged.
    QTest::newRow("an include pointing upward")
        << Files{{"db/d.cpp", "#include \"screens/a/a.h\"\n"}} << false
        << QStringLiteral("db/d.cpp includes screens/a/a.h");
}

void CheckLayersTest::judgesTheTree() {
    QFETCH(Files, files);
    QFETCH(bool, passes);
    QFETCH(QString, named);

    const QString script = QFINDTESTDATA("../../scripts/check_layers.sh");
    QVERIFY2(!script.isEmpty(), "scripts/check_layers.sh not found");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir tree(root.path());
    // Copying a file does not create its folder, so the folders are made before the script is
    // copied.
    QVERIFY(tree.mkpath(QStringLiteral("scripts")) && tree.mkpath(QStringLiteral("docs")) &&
            tree.mkpath(QStringLiteral("src")));
    QVERIFY(QFile::copy(script, tree.filePath(QStringLiteral("scripts/check_layers.sh"))));
    auto write = [&](const QString& path, const QByteArray& text) {
        QVERIFY(tree.mkpath(QFileInfo(tree.filePath(path)).path()));
        QFile file(tree.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The order runs from the lowest layer to the highest; a layer may include those before it,
    // not those after it.
    write(QStringLiteral("docs/architecture.md"),
          "Layer order: util, db, services, route, components, screens, ui\n");
    write(QStringLiteral("src/screens/z/z.h"), QByteArray());  // every tree has screens
    for (const auto& [path, text] : files) {
        write(QStringLiteral("src/") + path, text.toUtf8());
    }

    QProcess run;
    // Merging the two channels lets the expected text be found whether the script prints it as
    // output or as an error.
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"), {tree.filePath(QStringLiteral("scripts/check_layers.sh"))});
    // This also fails when bash cannot be started, so a missing shell is not taken for a verdict.
    QVERIFY(run.waitForFinished(30000));
    const QString output = QString::fromUtf8(run.readAll());
    // Exit code zero means the tree passed, and it must agree with the row in both directions.
    QVERIFY2((run.exitCode() == 0) == passes, qPrintable(output));
    if (!passes) {
        // A script that stops for some unrelated reason also exits with a non-zero code, so a
        // failing row must name the expected problem too.
        QVERIFY2(output.contains(named), qPrintable(output));
    }
}

QTEST_GUILESS_MAIN(CheckLayersTest)
#include "check_layers_test.moc"
