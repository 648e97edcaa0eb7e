// mapio/ is Qt Core only: no widgets.
#include <QWidget>
#include "mapio/RecoveryStore.h"
