#pragma once

class QObject;

// The process-wide owners of network managers and sockets end before the application does. Left
// to the process's exit, a manager's own thread would still be handling its closing connections
// while the application object is destroyed under it.
namespace applicationend {

// Deletes `owner` when the application ends: at aboutToQuit when its event loop quits (the
// program), else in the application's destructor (a test ends that way, without an event loop
// that quits). Owners go newest first; one deleted before then is skipped.
void deleteAtEnd(QObject* owner);

}  // namespace applicationend
