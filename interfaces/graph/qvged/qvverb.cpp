/*
 * Hands a verb to its item, folding any nonzero answer to 1.
 */
#include "qvverb.h"

int16_t QvDoItemVerb(int32_t verb, CQvItemSite* site, int32_t, CQvVerbItem* item) {
  if (!item) return 0;
  return item->DoVerb(verb, site) ? 1 : 0;
}
