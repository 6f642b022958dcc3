#pragma once

class DB;
class QObject;
class QWidget;

// The way back to the start after a sign-out: every open sheet of the window closes, and only
// then the start route "/" becomes the only page (the shell and its pages go with the rest).
void returnToStart(QWidget* context);

// What every screen does when a server answer says the account is signed out ("logout"): the
// one sign-out with its progress text over the window (signOutWithProgress; sales made offline
// and never sent are kept aside for their store), then returnToStart. False when the clear failed
// (the way to the start still runs, and the start gate deals with what is left).
bool signOutToStart(DB& db, QWidget* context);

// What the window does when the server ends this device's session (a "logout" answer to any
// request, which the HTTP client hands here, or the link closed as a policy violation): the
// sign-in message for 4 seconds, then signOutToStart. False when no account is signed in (the
// caller then reads the answer itself). The HTTP client and the link reach it through the
// handlers the composition root installs.
bool signOutEndedSession(DB& db, QObject* context);
