#pragma once

#include <QAbstractButton>

class QVariantAnimation;
class ThemeProvider;

// The compact day/night toggle of the shell's top bar and the profile page: a pill with a sun
// ("حالت روز") or a moon ("حالت شب"); a click toggles the provider's mode.
class ThemeSwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ThemeSwitchButton(ThemeProvider* provider, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _sync(bool animate);

    ThemeProvider* _provider;
    bool _dark = false;
    QVariantAnimation* _turn;  // 0 = day, 0.5 turns = night, over 400 ms
};
