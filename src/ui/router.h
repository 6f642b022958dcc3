#pragma once

#include <QString>

class Navigator;
class QWidget;

namespace router {

// The page for a route name that the root navigator's fixed map ("/" and "/home") lacks. Names
// are compared exactly; an unknown name opens onboarding.
QWidget* generateRoute(const QString& name);

// The application's root navigator: the fixed routes "/" (the splash) and "/home" (the start
// gate), generateRoute for every other name, and the splash pushed as the first page. The splash
// hands over to the start gate after two seconds. The root view places the navigator in the
// window.
Navigator* createRootNavigator(QWidget* parent = nullptr);

}  // namespace router
