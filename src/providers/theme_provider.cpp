/*
 * Keeps the chosen theme mode in memory and mirrors it to a small JSON file. The constructor
 * queues the first read on the event loop; after that, setting a mode updates memory, signals
 * changed() and then writes the file. Reading and writing share one path look-up and one pair of
 * text conversions, so both sides agree on place and wording.
 */
#include "providers/theme_provider.h"

#include "platform/documents_folder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

ThemeProvider::ThemeProvider(QObject* parent) : QObject(parent) {
    // Nothing waits for the stored mode: the first frames are light, then the stored look.
    QTimer::singleShot(0, this, &ThemeProvider::loadThemeMode);
}

QString ThemeProvider::settingsFilePath() {
    // An empty path stands for "no documents folder"; loading and saving both test for it before
    // they touch a file.
    const QString documents = DocumentsFolder::path();
    if (documents.isEmpty()) {
        return {};
    }
    const QString folder = documents + QStringLiteral("/SolvantaConfig");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/app_theme.json");
}

QString ThemeProvider::modeToText(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::Dark:
            return QStringLiteral("dark");
        case ThemeMode::System:
            return QStringLiteral("system");
        case ThemeMode::Light:
            break;
    }
    return QStringLiteral("light");
}

// The match is case-sensitive, so "Dark" reads as light. The words written by modeToText() come
// back as the mode they came from.
ThemeMode ThemeProvider::modeFromText(const QString& text) {
    if (text == QLatin1String("dark")) {
        return ThemeMode::Dark;
    }
    if (text == QLatin1String("system")) {
        return ThemeMode::System;
    }
    return ThemeMode::Light;
}

void ThemeProvider::loadThemeMode() {
    const QString path = settingsFilePath();
    if (path.isEmpty()) {
        qWarning().noquote() << "Error loading theme preference: no documents folder";
        return;
    }
    QFile file(path);
    if (!file.exists()) {
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Error loading theme preference:" << file.errorString();
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning().noquote() << "Error loading theme preference:"
                             << (error.error != QJsonParseError::NoError
                                     ? error.errorString()
                                     : QStringLiteral("the file holds no JSON object"));
        return;
    }
    // A missing or non-string "themeMode" gives an empty text, which modeFromText() turns into
    // light. Listeners are told even when the mode read equals the one in force.
    _themeMode = modeFromText(document.object().value(QStringLiteral("themeMode")).toString());
    emit changed();
}

void ThemeProvider::setThemeMode(ThemeMode mode) {
    // Memory and listeners come first, so the early return below leaves the new look in force for
    // this run.
    _themeMode = mode;
    emit changed();

    const QString path = settingsFilePath();
    if (path.isEmpty()) {
        qWarning().noquote() << "Error saving theme preference: no documents folder";
        return;
    }
    // Written whole or not at all, so the file always holds one complete object.
    QSaveFile file(path);
    QJsonObject object{{QStringLiteral("themeMode"), modeToText(mode)}};
    // The chain stops at the first failure. Without a successful commit() QSaveFile drops the new
    // text and the old file stays.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        qWarning().noquote() << "Error saving theme preference:" << file.errorString();
    }
}

void ThemeProvider::toggleTheme() {
    setThemeMode(_themeMode == ThemeMode::Dark ? ThemeMode::Light : ThemeMode::Dark);
}
