#pragma once
// Icons: the handles and their drawing live with the drawing layer, loading by id with the
// resource loader; this header gathers both for the controls and the framework.
#include "platform/gdi/Icons.h"
#include "platform/gdi/ResourceLoading.h"
