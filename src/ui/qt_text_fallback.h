#pragma once

#include <QTranslator>

// Qt's own texts that its Persian translation lacks or draws badly. Qt 6 moved the file kinds
// ("Folder", "%1 File", "Drive") from the file dialog to the icon provider, and qtbase_fa.qm still
// carries them only under the file dialog's old name; this asks the loaded translation under that
// name. A Persian text with a letter marked for Alt ("&چاپ") is given without the mark. The print
// dialog's texts the translation lacks are given here, and its options button marks which way the
// options open. Any other text it leaves to Qt's translation.
class QtTextFallback : public QTranslator {
public:
    // `qtTranslation` is Qt's loaded Persian translation; it must outlive this one.
    explicit QtTextFallback(const QTranslator* qtTranslation, QObject* parent = nullptr);

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    const QTranslator* _qtTranslation;
};
