// The PDF writer's one compressor, used again for every stream: each stream is whole on its own
// (a reader inflates each apart) and holds the bytes a fresh compressor gives, whatever came
// before it.
#include <QRandomGenerator>
#include <QtTest>

#include "components/pdf_background_packer.h"
#include "components/pdf_stream_packer.h"

namespace {

// The stream inflated, through Qt's reader, which wants the length in front.
QByteArray unpacked(const QByteArray& stream, qsizetype length) {
    QByteArray withLength(4, '\0');
    withLength[0] = char((length >> 24) & 0xFF);
    withLength[1] = char((length >> 16) & 0xFF);
    withLength[2] = char((length >> 8) & 0xFF);
    withLength[3] = char(length & 0xFF);
    return qUncompress(withLength + stream);
}

QList<std::pair<QByteArray, QByteArray>> samples() {
    QByteArray page;
    for (int i = 0; i < 800; ++i) {
        page.append("q 0.06 0 0 -0.06 56.69 785.2 cm\nBT /F0 200 Tf\n1 0 0 -1 0 0 Tm 5210.25 -" +
                    QByteArray::number(i * 330) + " Td<0A1F>Tj\n-91.5 0 Td<0B2C>Tj\nET Q\n");
    }
    QByteArray noise(300000, Qt::Uninitialized);
    QRandomGenerator random(48);
    for (char& c : noise) {
        c = char(random.bounded(256));
    }
    return {
        {"empty", QByteArray()},
        {"one byte", QByteArray("q")},
        {"a page's operators", page},
        {"noise larger than the window", noise},
        {"a short page after a long one", page.left(900)},
        {"a map of characters", QByteArray("/CIDInit /ProcSet findresource begin\n").repeated(40)}};
}

}  // namespace

class PdfStreamPackerTest : public QObject {
    Q_OBJECT
private slots:
    void eachStreamAsAFreshCompressorGivesIt() {
        const auto table = samples();
        PdfStreamPacker packer;
        // Forwards then backwards: each stream follows a different one the second time.
        for (int pass = 0; pass < 2; ++pass) {
            for (qsizetype i = 0; i < table.size(); ++i) {
                const auto& [name, data] = table[pass == 0 ? i : table.size() - 1 - i];
                const QByteArray stream = packer.packed(data);
                // Qt gives nothing at all for nothing, which is no zlib stream: an empty page
                // still gets a whole one (header, end block, check sum).
                QVERIFY2(data.isEmpty() ? stream.size() >= 8 : stream == qCompress(data, 1).mid(4),
                         name.constData());
                QVERIFY2(unpacked(stream, data.size()) == data, name.constData());
            }
        }
    }

    // Qt's compressor stands in when this one cannot start or finish: its streams hold the same
    // bytes, and no data is still a whole stream a reader inflates.
    void fallbackGivesTheCompressorsBytes_data() {
        QTest::addColumn<QByteArray>("data");
        for (const auto& [name, data] : samples()) {
            QTest::newRow(name.constData()) << data;
        }
    }
    void fallbackGivesTheCompressorsBytes() {
        QFETCH(QByteArray, data);
        PdfStreamPacker packer;
        const QByteArray fallback = PdfStreamPacker::packedByQt(data);
        QCOMPARE(fallback.toHex(), packer.packed(data).toHex());
        QCOMPARE(unpacked(fallback, data.size()), data);
    }

    // Two writers at once (two reports written on two workers) keep their compressors apart.
    void twoPackersInTurn() {
        const auto table = samples();
        PdfStreamPacker first;
        PdfStreamPacker second;
        for (const auto& [name, data] : table) {
            const QByteArray a = first.packed(data);
            const QByteArray b = second.packed(table.last().second);
            QVERIFY2(unpacked(a, data.size()) == data, name.constData());
            QCOMPARE(unpacked(b, table.last().second.size()), table.last().second);
        }
    }

    // Pages packed on the packer's own thread come back in the order given, each as packed in
    // line, whether taken as they come or all at the end; one dropped with pages still to pack
    // stops without them.
    void pagesPackedBesideComeBackInOrder() {
        const auto table = samples();
        QList<QByteArray> given;
        for (int i = 0; i < 60; ++i) {
            given << table[i % table.size()].second + QByteArray::number(i);
        }
        PdfStreamPacker inLine;
        for (const bool takenAsTheyCome : {true, false}) {
            PdfBackgroundPacker packer;
            QList<QByteArray> packed;
            QByteArray stream;
            QByteArray spent;
            for (const QByteArray& data : std::as_const(given)) {
                packer.give(data);
                while (takenAsTheyCome && packer.take(stream, spent, false)) {
                    packed << stream;
                    QVERIFY(spent.isEmpty());
                }
            }
            while (packer.take(stream, spent, true)) {
                packed << stream;
            }
            QCOMPARE(packer.waiting(), 0);
            QCOMPARE(packed.size(), given.size());
            for (qsizetype i = 0; i < given.size(); ++i) {
                QVERIFY2(packed[i] == inLine.packed(given[i]), qPrintable(QString::number(i)));
            }
        }
        PdfBackgroundPacker dropped;
        for (int i = 0; i < 20; ++i) {
            dropped.give(table[3].second);
        }
    }
};

QTEST_GUILESS_MAIN(PdfStreamPackerTest)
#include "pdf_stream_packer_test.moc"
