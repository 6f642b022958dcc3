#include "ui/persian_locale.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installPersianLocale() {
    QApplication::setLayoutDirection(Qt::RightToLeft);
    static QTranslator* translator = nullptr;
    if (translator) {
        return true;
    }
    auto* loaded = new QTranslator(qApp);
    if (!loaded->load(QStringLiteral("qtbase_fa"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qWarning("Qt's Persian translations (qtbase_fa.qm) are not installed");
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    // The translation sets the direction from its own entry as well; ours is the one that holds.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    return true;
}
