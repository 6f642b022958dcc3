#pragma once

class TestServer;

namespace linkbarrier {

// Sends a marked "ping" the way screens send their messages (the bus's "sendMessage" to this
// device's link) and waits until the server double has received it. One socket keeps its
// frames in order, so every message sent before this call has reached the double by then: a
// test checks what was not sent without waiting for time. False when the ping never arrived.
bool waitForSentFrames(TestServer& server, int timeoutMs = 10000);

}  // namespace linkbarrier
