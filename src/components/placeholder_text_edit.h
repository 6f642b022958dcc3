#pragma once

#include <QPlainTextEdit>
#include <QString>

// A text editor for templates with the placeholders "$1" … "$7": after a Persian letter a
// placeholder's digit counts as Arabic, so a right-to-left line would show "$1" as "1$". The
// editor shows each placeholder between left-to-right isolate marks and takes them away again
// when its text is read, so the text put in comes back exactly, marks the person wrote included.
// The marks are the editor's own and stand around whole placeholders only: a placeholder with its
// marks is edited as one piece (the cursor steps over it, a deletion that reaches it removes it
// whole, typing inside it drops its marks, a new one typed or pasted gets them), and each edit
// with its mark changes is a single undo step.
class PlaceholderTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PlaceholderTextEdit(QWidget* parent = nullptr);

    // A text as the editor (or a card showing the same template) shows it: each placeholder
    // between left-to-right marks.
    static QString shownForm(const QString& stored);

    // Fills the editor with `stored`, shown; not an edit (storedTextEdited is not emitted).
    void setStoredText(const QString& stored);
    // The editor's text without its marks: what was put in, as edited since.
    QString storedText() const;

signals:
    // The text changed by an edit (typing, a paste, undo, the program's own setPlainText), once
    // per edit, after the marks were tidied.
    void storedTextEdited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* event) override;

private:
    template <typename Edit>
    void _asOneStep(Edit edit);
    void _tidyEditedPlaceholders();
    void _keepCursorOutOfPlaceholders();

    bool _filling = false;
    bool _tidying = false;
    // The text after the last tidy: where its placeholders and their marks were.
    QString _shownText;
    int _lastCursorPosition = 0;
};
