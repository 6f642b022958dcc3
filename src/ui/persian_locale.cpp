#include "ui/persian_locale.h"

#include "ui/persian_file_list.h"
#include "ui/qt_text_fallback.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QTranslator>
#include <QWidget>

namespace {

// A drop-down list or a menu takes the direction of the widget it opens from, so one opened from a
// field set left to right on purpose (a number, a code) would open left-aligned and left to right.
// Every pop-up window of the program reads right to left, whatever opened it, but for the list of
// paths under a file dialog's path field. A file dialog Qt draws, whoever opens it, lists sizes and
// dates in Persian.
class PopUpDirection : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show) {
            if (auto* files = qobject_cast<QFileDialog*>(watched)) {
                PersianFileList::applyTo(files);
            }
        }
        if (type == QEvent::Polish || type == QEvent::Show ||
            type == QEvent::LayoutDirectionChange) {
            if (auto* widget = qobject_cast<QWidget*>(watched);
                widget && widget->windowType() == Qt::Popup &&
                !PersianFileList::isPathList(widget) &&
                widget->layoutDirection() != QApplication::layoutDirection()) {
                widget->setLayoutDirection(QApplication::layoutDirection());
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// A plain several-line field lays its lines out from the left whatever its direction, as the
// widget's direction never reaches its text: a Persian note, address or SMS template would start
// at the left edge. Each one writes its lines from its own direction's side.
class PlainTextDirection : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::LayoutDirectionChange) {
            if (auto* field = qobject_cast<QPlainTextEdit*>(watched)) {
                QTextOption lines = field->document()->defaultTextOption();
                const Qt::Alignment side =
                    (field->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
                if (lines.textDirection() != field->layoutDirection() ||
                    lines.alignment() != side) {
                    lines.setTextDirection(field->layoutDirection());
                    lines.setAlignment(side);
                    field->document()->setDefaultTextOption(lines);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

bool installPersianLocale() {
    QApplication::setLayoutDirection(Qt::RightToLeft);
    static QTranslator* translator = nullptr;
    static PopUpDirection* popUps = nullptr;
    if (!popUps) {
        popUps = new PopUpDirection(qApp);
        qApp->installEventFilter(popUps);
        qApp->installEventFilter(new PlainTextDirection(qApp));
    }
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
    QCoreApplication::installTranslator(new QtTextFallback(loaded, qApp));
    translator = loaded;
    // The translation sets the direction from its own entry as well; ours is the one that holds.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    return true;
}
