#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QMainWindow>

#include <cstdio>
#include <vector>

// Minimal host: creates the application and window, loads app from data/ beside itself.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Solvanta"));
    window.setGeometry(10, 10, 1280, 720);

    const QString libraryPath =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app"));
    QLibrary library(libraryPath);
    using Entry = int (*)(QMainWindow*, int, const char* const*);
    auto entry = reinterpret_cast<Entry>(library.resolve("solvanta_app_main"));
    if (!entry) {
        std::fprintf(stderr, "solvanta: cannot load the application library: %s\n",
                     qPrintable(library.errorString()));
        return 1;
    }
    std::vector<const char*> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (entry(&window, static_cast<int>(args.size()), args.data()) != 0) {
        return 1;
    }
    window.show();
    return application.exec();
}
