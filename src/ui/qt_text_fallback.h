#pragma once

#include <QTranslator>

// Qt's own texts that its Persian translation lacks. Qt 6 moved the file kinds ("Folder",
// "%1 File", "Drive") from the file dialog to the icon provider, and qtbase_fa.qm still carries
// them only under the file dialog's old name; this asks the loaded translation under that name,
// and answers nothing for any other text, which Qt's translation then answers.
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
