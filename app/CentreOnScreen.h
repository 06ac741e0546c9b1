// Where the program's dialogs open: in the middle of the screen.
#pragma once

class QWidget;

/// Moves a window so that its frame, title bar included, sits in the middle of its screen.
void CentreOnScreen(QWidget& window);
