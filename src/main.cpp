#include "main.h"

#include <QLabel>
#include <QMainWindow>

extern "C" int solvanta_app_main(QMainWindow* window, int argc, const char* const* argv)
{
    if (!window) {
        return 1;
    }
    auto* placeholder = new QLabel(QStringLiteral("سولوانتا"), window);
    placeholder->setAlignment(Qt::AlignCenter);
    window->setCentralWidget(placeholder);
    return 0;
}
