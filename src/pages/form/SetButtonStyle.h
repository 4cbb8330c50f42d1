#pragma once

class QPushButton;

// The one look of every batch page's set button.
void applySetButtonStyle(QPushButton* button);
