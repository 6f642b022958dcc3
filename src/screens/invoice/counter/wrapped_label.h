#pragma once

#include <QLabel>

#include <array>

// A word-wrapped label that remembers its height for the widths it was last asked about. A layout
// pass of the invoice panel asks every wrapped label for its height several times, and measuring
// wrapped text is the costliest step of the pass; the answer changes only with the text and how
// it is set, the font, the margins or the width.
class WrappedLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappedLabel(const QString& text, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;

private:
    struct Measured {
        int width = -1;
        int height = 0;
    };
    // What the remembered heights were measured with, besides the font, the style and the
    // margins, whose changes come as events: QLabel's setters for these are not virtual and send
    // none, so they are compared on each question.
    struct MeasuredWith {
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        Qt::Alignment alignment;
        int indent = -1;
        int margin = 0;
        bool wordWrap = true;
        bool operator==(const MeasuredWith&) const = default;
    };
    MeasuredWith _settings() const;
    void _forget() const;

    mutable MeasuredWith _measuredWith;
    mutable std::array<Measured, 4> _measured;
    mutable int _next = 0;
};
