#pragma once

class QComboBox;

namespace lodeforge {

// A chooser (a combo box of fixed entries) as assistive tools see it: named by its caption, its
// value the chosen entry's text, which it also holds as its text, so that a screen reader reads
// both ("Terrain Type combo box, Terrain 1"); an entry chosen while it has the focus is said
// (TAnnouncer). Installs the accessibility factory once, however often it is called.
void MakeChooserAccessible(QComboBox& chooser);

}  // namespace lodeforge
