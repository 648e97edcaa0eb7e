#pragma once

class QAbstractItemView;

namespace lodeforge {

// Has `view` report its current item to assistive tools as focused whenever the view takes the
// keyboard focus (a list that a dialog opens on, with a row already chosen): Qt reports the
// current item only as it changes, so a screen reader would read the list's name alone.
void ReadCurrentItemOnFocus(QAbstractItemView& view);

}  // namespace lodeforge
