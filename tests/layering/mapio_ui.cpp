// mapio/ lies below the window.
#include "mapio/RecoveryStore.h"
#include "ui/Editor.h"
