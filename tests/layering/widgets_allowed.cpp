// The toolkit layer sees itself and common/.
#include "common/GridRect.h"
#include "widgets/DrawGrid.h"
