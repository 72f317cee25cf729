// What the program exports to the modules it loads: the graph editor's
// binding registry, the template for an object, the command router, the
// counted part of interface objects, and a registry of fixed tables that
// modules outside the system register arrays of equal-sized elements in and
// look elements up by (table id, index).
#pragma once

#include <cstdint>

class CQvDocTemplate;
class CQvUnknown;

extern "C" {
// Keeps the graph editor's command binding registry; answers it.
void* BINDGEDEXTENSIONS(void* registry);
// The first template that claims the object; null when none does.
CQvDocTemplate* QVAPPGETDOCTEMPLATE(void* key);
// Shows the document named name of the templates that claim key.
int QvAppCommandRouter(void* key, const char* name, int16_t a, int16_t b);
int32_t QvAppUnknownAddRef(CQvUnknown* object);
int32_t QvAppUnknownRelease(CQvUnknown* object);
int QvAppReservedZero();
}

// The registry kept by BINDGEDEXTENSIONS; null until the broadcast.
void* GetCommandBindingRegistry();

// ---------------------------------------------------------------- fixed tables

// A record: caller storage that stays valid while registered; never removed.
struct QV_TABLE_RECORD {
  QV_TABLE_RECORD* left;
  QV_TABLE_RECORD* right;  // greater or equal keys
  QV_TABLE_RECORD* parent;
  uint16_t tableId;
  uint16_t baseIndex;
  void* array;
  uint16_t count;  // at least 1
  uint16_t elementSize;
  uint16_t offset;  // added to every element address
};

struct QV_TABLE_ITERATOR {
  uint16_t tableId;
  QV_TABLE_RECORD* current;
  uint16_t position;
};

extern "C" {
QV_TABLE_RECORD* QvTableRecordInit(QV_TABLE_RECORD* record, uint16_t tableId, uint16_t baseIndex,
                                   void* array, uint16_t count, uint16_t elementSize,
                                   uint16_t offset);
void* QvTableLookup(uint16_t tableId, uint16_t index);
QV_TABLE_ITERATOR* QvTableIteratorInit(QV_TABLE_ITERATOR* it, uint16_t tableId);
int QvTableIteratorStart(QV_TABLE_ITERATOR* it, uint16_t tableId);
QV_TABLE_ITERATOR* QvTableIteratorClear(QV_TABLE_ITERATOR* it);
void* QvTableIteratorAddress(const QV_TABLE_ITERATOR* it);
uint16_t QvTableIteratorIndex(const QV_TABLE_ITERATOR* it);
int QvTableIteratorNext(QV_TABLE_ITERATOR* it);
}
// Forgets every record (tests).
void QvTableRegistryReset();
