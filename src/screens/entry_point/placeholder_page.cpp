/*
 * Lays out a back button at the top and, in the middle of the page, the title with a short notice
 * under it.
 */
#include "screens/entry_point/placeholder_page.h"
#include "screens/components/page_back_button.h"
#include "theme/app_fonts.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString& viewName, const QString& title, QWidget* parent)
    : QWidget(parent), _viewName(viewName), _title(title) {
    // The page carries the view's name as its object name, so it can be found by it like a built
    // screen.
    setObjectName(viewName);
    auto* layout = new QVBoxLayout(this);
    // Opened as a whole page (from the profile page), it needs a way back.
    layout->addWidget(new PageBackButton(this, this), 0, Qt::AlignLeading);
    // This stretch and the equal one at the end centre the two labels vertically.
    layout->addStretch();
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    heading->setAlignment(Qt::AlignCenter);
    QFont font = heading->font();
    font = AppFonts::scaled(font, 1.6);
    font.setBold(true);
    heading->setFont(font);
    auto* note = new QLabel(QStringLiteral("این بخش به زودی در دسترس خواهد بود"), this);
    note->setAlignment(Qt::AlignCenter);
    // Disabled just for the dimmed text colour; the label takes no input.
    note->setEnabled(false);
    layout->addWidget(heading);
    layout->addWidget(note);
    layout->addStretch();
}
