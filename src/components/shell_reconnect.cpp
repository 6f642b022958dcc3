#include "components/shell_reconnect.h"

#include "components/show_message.h"
#include "link/server_link.h"
#include "providers/connecting_state.h"

#include <QWidget>

void reconnectFromShell(QWidget* context) {
    // The connection state belongs to the root view of the window; read it from the view tree.
    QWidget* window = context ? context->window() : nullptr;
    ConnectingState* state = window ? window->findChild<ConnectingState*>() : nullptr;
    ServerLink* link = desktopLink();
    if (!state || !link) {
        return;
    }
    const ReconnectNotice notice = link->triggerManualReconnect(*state);
    if (notice.text.isEmpty()) {
        return;
    }
    if (notice.kind == ReconnectNotice::Kind::Success) {
        showSuccess(context, notice.text, notice.seconds);
    } else {
        showInfo(context, notice.text, notice.seconds);
    }
}
