// The toolkit layer knows nothing of levels: this include must not be found.
#include "document/Palette.h"
#include "widgets/DrawGrid.h"
