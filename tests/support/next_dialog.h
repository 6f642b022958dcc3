#pragma once

// Accepts the next modal dialog (the counter's park question) as soon as it is up.
void acceptNextDialog();
