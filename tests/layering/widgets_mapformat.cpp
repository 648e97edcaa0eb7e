// The toolkit layer knows nothing of map files: this include must not be found.
#include "mapformat/TileCodes.h"
#include "widgets/DrawGrid.h"
