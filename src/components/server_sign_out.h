#pragma once

class DB;
class QObject;
class QWidget;

// What every screen does when a server answer says the account is signed out ("logout"): the
// local database is emptied (sales made offline and never sent stay, to be sent after the next
// sign-in), the link and the in-memory account follow, every open sheet of the window closes,
// and only then the start route "/" becomes the only page. False when the clear failed (the way
// to the start still runs, and the start gate deals with what is left).
bool signOutToStart(DB& db, QWidget* context);

// What the window does when the server ends this device's session (a "logout" answer to any
// request, which the HTTP client hands here): the sign-in message for 4 seconds, then
// signOutToStart. False when no account is signed in (the caller then reads the answer itself).
// The HTTP client and the link reach it through the handlers the composition root installs.
bool signOutEndedSession(DB& db, QObject* context);
