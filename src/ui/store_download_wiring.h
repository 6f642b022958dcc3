#pragma once

// Makes the process's one listener that downloads the signed-in store anew when the link finds
// a hole the server's backlog can no longer fill; it lives as long as the application. A second
// call does nothing.
void installStoreDownloadRestart();
