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
// text; every keystroke is stored at once.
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
    // Where the card list scrolls to for the selected card.
    int cardOffset() const { return _selected * 314; }

private:
    void _build();
    void _rebuildCards();
    void _scrollToSelected();

    DB& _db;
    QList<SmsTemplate> _templates;
    int _selected = 0;
    bool _filling = false;
    QStackedWidget* _stack = nullptr;
    QScrollArea* _cardsArea = nullptr;
    QWidget* _cards = nullptr;
    QHBoxLayout* _cardsLayout = nullptr;
    QPlainTextEdit* _editor = nullptr;
};
