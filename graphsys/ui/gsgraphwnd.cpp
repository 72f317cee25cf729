/*
 * Supplies the runtime class through which the sheet template creates CGraphDoc.
 */
#include "gsgraphwnd.h"

IMPLEMENT_DYNCREATE(CGraphDoc, CQvWndDocument)
