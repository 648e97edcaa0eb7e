#pragma once

namespace lodeforge {

class TBrineholdEditor;

// Names the window's controls for assistive tools (a screen reader reads them through AT-SPI):
// each field by its caption, the grid "Level" with each cell named by the tile it holds, the
// palette and the panels by their roles. Captions that already name a control are left as
// they are.
void NameForAssistiveTools(TBrineholdEditor& editor);

}  // namespace lodeforge
