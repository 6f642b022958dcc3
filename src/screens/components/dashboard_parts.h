#pragma once

#include <QColor>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

#include "util/worker_result.h"

class QBoxLayout;
class QFrame;
class QLabel;
class QLayout;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

// The pieces the management dashboards share: their header, period chips, cards, bars and the
// way they write amounts.
namespace dashboard {

// Text read left to right inside right-to-left text (a signed number).
QString ltr(const QString& text);
// A whole amount grouped by threes ("-1,234" below zero), kept left to right.
QString amount(double value);
// One decimal ("23.5").
QString percent(double value);
// A percentage with one decimal, grouped by threes, its sign and "%" kept with the digits in one
// left-to-right run ("26,413.1%", "-12.5%"): outside the run, right-to-left text moved the
// percent sign to the far side of the digits.
QString percentWithSign(double value);

QLabel* label(const QString& text, int pixels, bool bold, QWidget* parent);
// What a page says in place of figures it could not read.
QString unreadableText();
// That text centred, for a page's body in place of its figures.
QLabel* unreadableNotice(QWidget* parent);
// A rounded card on the page's surface; `accent` tints its border when valid.
QFrame* card(QWidget* parent, const QColor& accent = QColor());
// The card's accent changed in place: restyled only when it differs.
void setCardAccent(QFrame* card, const QColor& accent);
// A checkable chip; the checked one is filled with the accent.
QPushButton* chip(const QString& text, QWidget* parent);
// A thin bar filled to `share` (held to 0..1) in `colour`.
QProgressBar* bar(double share, const QColor& colour, QWidget* parent);
// The bar's share and colour changed in place: restyled only when the colour differs.
void setBar(QProgressBar* bar, double share, const QColor& colour);
// A label's text colour (none when invalid), its style sheet set only when it changes: a page
// updated in place repolishes nothing that kept its colour.
void setTextColour(QLabel* label, const QColor& colour);
QToolButton* iconButton(const QString& icon, const QString& tooltip, QWidget* parent);
// The page's header: a back arrow while pushed above another page (else `icon`), the title,
// the subtitle; the caller adds its actions to the returned row at its end.
QBoxLayout* header(QWidget* page, const QString& icon, const QString& title,
                   const QString& subtitle, QWidget** titleBox = nullptr);
void clear(QLayout* layout);
// Puts fresh pages in the tabs, in order, keeping the tab the user had open.
void replaceTabs(QTabWidget* tabs, const QList<std::pair<QWidget*, QString>>& pages);
// A frameless scrolling area around `content`; `maxWidth` (when above 0) caps the content's width.
// The content keeps its preferred height (keepPreferredHeight).
QScrollArea* scrolling(QWidget* content, QWidget* parent, int maxWidth = 0);
// Makes the content of a scrolling area ask for the height its rows would have, whatever rows
// are shown or hidden later: the area gives its content no more than the content's minimum
// height, and a page written in place (rows added to it once shown) had a widget whose style lets
// it shrink, a button, squeezed out of sight.
void keepPreferredHeight(QWidget* content);
// Runs `reached` whenever the area is scrolled to within `margin` pixels of its end.
void onNearEnd(QScrollArea* area, int margin, QObject* owner, std::function<void()> reached);

using workerresult::onResult;

}  // namespace dashboard
