#pragma once

#include "models/sms_template.h"

#include <QList>
#include <QWidget>

class DB;
class QPlainTextEdit;
class QScrollArea;
class QHBoxLayout;
class QStackedWidget;

// The invoice SMS templates of this device: pick the active one from the cards and edit its
// text; every keystroke is stored at once. The editor shows each placeholder "$1" … "$7"
// between left-to-right marks so a Persian line does not show it as "1$"; the marks are the
// editor's own: never stored, kept around whole placeholders only, and a placeholder with its
// marks is edited as one piece (the cursor steps over it, a deletion that reaches it removes it).
class SmsTemplateSelectorPage : public QWidget {
    Q_OBJECT
public:
    explicit SmsTemplateSelectorPage(DB& db, QWidget* parent = nullptr);

    void loadTemplates();
    void setActiveTemplate(int index);
    void saveCurrentTemplate();

    const QList<SmsTemplate>& templates() const { return _templates; }
    int selectedIndex() const { return _selected; }
    QPlainTextEdit* editor() const { return _editor; }
    // The editor's text as it is stored: without the marks the editor shows.
    QString editedText() const;
    // Where the card list scrolls to for the selected card.
    int cardOffset() const { return _selected * 314; }

private:
    void _build();
    void _rebuildCards();
    void _scrollToSelected();
    void _fillEditor(const QString& content);
    void _tidyEditedPlaceholders();
    void _keepCursorOutOfPlaceholders();

    DB& _db;
    QList<SmsTemplate> _templates;
    int _selected = 0;
    bool _filling = false;
    // The editor's text after the last tidy: where its placeholders and their marks were.
    QString _shownText;
    int _lastCursorPosition = 0;
    bool _tidying = false;
    QStackedWidget* _stack = nullptr;
    QScrollArea* _cardsArea = nullptr;
    QWidget* _cards = nullptr;
    QHBoxLayout* _cardsLayout = nullptr;
    QPlainTextEdit* _editor = nullptr;
};
