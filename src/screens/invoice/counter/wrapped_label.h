#pragma once

#include <QLabel>

#include <array>

// A word-wrapped label that remembers its height for the widths it was last asked about. A layout
// pass of the invoice panel asks every wrapped label for its height several times, and measuring
// wrapped text is the costliest step of the pass; the answer changes only with the text, the
// font, the margins or the width.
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
    void _forget() const;

    mutable QString _measuredText;
    mutable std::array<Measured, 4> _measured;
    mutable int _next = 0;
};
