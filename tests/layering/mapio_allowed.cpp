// mapio/ sees itself and Qt Core.
#include <QString>
#include "mapio/ReadMapBytes.h"
