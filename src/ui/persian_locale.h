#pragma once

// Makes Qt's own texts Persian (file dialogs, standard buttons, the context menus of fields)
// and every window right to left, pop-ups and menus included: a top-level window takes the
// application's direction, not its parent's. Called once at start, before any window opens.
// Returns false when Qt's Persian translations are not installed; the direction is set anyway.
bool installPersianLocale();
