#pragma once

class QWidget;

// The link's manual reconnect asked from a page of the window (the shell's status button, the
// home page's retry), with its notice shown over that page.
void reconnectFromShell(QWidget* context);
