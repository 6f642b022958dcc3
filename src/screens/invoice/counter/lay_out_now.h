#pragma once

// Handles the layout requests posted so far, at once, rather than when the event loop comes to
// them. A change that moves widgets then has them laid out before the next paint, so they are
// laid out and painted once; left to the loop, the request may come after the paint and the
// moved widgets are painted a second time.
void layOutNow();
