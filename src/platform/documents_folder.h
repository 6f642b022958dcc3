#pragma once

#include <QString>

// The user's documents folder, where the small JSON files of display preferences and parked
// invoices live. Taken from the environment variable SOLVANTA_DOCUMENTS_DIR when set (tests and
// portable installs), else from QStandardPaths::DocumentsLocation. An override set in code wins.
class DocumentsFolder {
public:
    // The folder's path, without a trailing slash; empty when the system knows none.
    static QString path();

    // Replaces the folder for this process; an empty text restores the normal lookup.
    static void setOverride(const QString& folder);
};
