#pragma once

#include "components/placeholder_text_edit.h"
#include "models/sms_template.h"

#include <QList>
#include <QWidget>

class DB;
class QScrollArea;
class QHBoxLayout;
class QStackedWidget;

// The invoice SMS templates of this device: pick the active one from the cards and edit its
// text; every edit is stored at once. The editor and the cards show each placeholder "$1" … "$7"
// left to right (PlaceholderTextEdit); what is stored is the text without the editor's marks.
class SmsTemplateSelectorPage : public QWidget {
    Q_OBJECT
public:
    explicit SmsTemplateSelectorPage(DB& db, QWidget* parent = nullptr);

    void loadTemplates();
    void setActiveTemplate(int index);
    void saveCurrentTemplate();

    const QList<SmsTemplate>& templates() const { return _templates; }
    int selectedIndex() const { return _selected; }
    PlaceholderTextEdit* editor() const { return _editor; }
    // The editor's text as it is stored: without the marks the editor shows.
    QString editedText() const;
    // Where the card list scrolls to for the selected card.
    int cardOffset() const { return _selected * 314; }

private:
    void _build();
    void _rebuildCards();
    void _scrollToSelected();

    DB& _db;
    QList<SmsTemplate> _templates;
    int _selected = 0;
    QStackedWidget* _stack = nullptr;
    QScrollArea* _cardsArea = nullptr;
    QWidget* _cards = nullptr;
    QHBoxLayout* _cardsLayout = nullptr;
    PlaceholderTextEdit* _editor = nullptr;
};
