/*
 * Gives the axis classes their serialization, copying and attribute maps, with the X, Y and Z maps
 * chained through CQvAxis.
 */
#include "gsaxis.h"

#include "gsclass.h"

IMPLEMENT_SERIAL(CQvGraphAxisObject, CQvGraphDataObject, 0)
QV_IMPLEMENT_GRAPH_CLASS(CQvAxis, CQvGraphAxisObject, &CQvGraphDocObject::attributeMap)
QV_IMPLEMENT_GRAPH_CLASS(CQvAxisX, CQvAxis, &CQvAxis::attributeMap)
QV_IMPLEMENT_GRAPH_CLASS(CQvAxisY, CQvAxis, &CQvAxis::attributeMap)
QV_IMPLEMENT_GRAPH_CLASS(CQvAxisZ, CQvAxis, &CQvAxis::attributeMap)
