// Framework objects as the lock table sees them: they log every lock call
// and document call, and refuse locks when told, with the sharing messages.
#pragma once

#include <string>
#include <vector>

#include "qvexcept.h"
#include "qvlock.h"

// One log for all sources that include the header. Nothing here empties it, so a test clears it
// before the calls whose order it compares.
inline std::vector<std::string> g_lockLog;

class TestRecord : public CQvUpdateRecord {
 public:
  uint16_t GetKindBits() const override { return kind; }
  void SetOrigin(int16_t o) override { origin = o; }
  uint16_t kind = 0x01;
  int16_t origin = 0;
};

class TestAttached : public CQvAttachedObject {
 public:
  void ApplyUpdate(CQvUpdateRecord*) override { g_lockLog.push_back("apply " + name); }
  int16_t GetUpdateState() const override { return state; }
  void SetUpdateState(int16_t s) override { state = s; }
  std::string name;
  int16_t state = 0;
};

class TestDocument : public CQvLockDocument {
 public:
  // The body reads the member name because n has already been moved from.
  explicit TestDocument(std::string n) : name(std::move(n)) { attached.name = name; }
  void EnableViewUpdates(int on) override { g_lockLog.push_back((on ? "views on " : "views off ") + name); }
  // With hasAttached cleared this answers null, so a test can lock a document that has nothing to
  // apply updates to.
  CQvAttachedObject* GetAttachedObject() override { return hasAttached ? &attached : nullptr; }
  int ShouldMakeAttachedObject() override { return 0; }
  void MakeAttachedObject() override {}
  // The same record is handed out on each call, so a test can still read the origin written to it
  // after the update was applied.
  CQvUpdateRecord* GetPendingUpdate() override { return &record; }
  uint16_t GetStatusWord() const override { return status; }
  void SetStatusBits(uint16_t b) override { status |= b; }
  // ~b is computed as an int with its upper bits set; the cast brings the mask back to 16 bits.
  void ClearStatusBits(uint16_t b) override { status &= static_cast<uint16_t>(~b); }
  int IsDataSheetDocument() const override { return 0; }
  std::string name;
  bool hasAttached = true;
  TestAttached attached;
  TestRecord record;
  uint16_t status = 0;
};

class TestObject : public CQvObject, public CQvLockable {
 public:
  // name is declared before doc, so it is ready when doc copies it. Swapping the two members would
  // build doc from an unconstructed string.
  explicit TestObject(std::string n, bool command = false)
      : name(std::move(n)), doc(name), command(command) {}
  void ReadLock(CQvObject*) override {
    // The refusal comes before the log entry, so a refused lock leaves no line, unlike Unlock,
    // which logs first and then throws.
    if (refuseRead) QvRaiseErrorArg(QV_MSG_SHARING_READ, name.c_str(), -1, -1);
    g_lockLog.push_back("R " + name);
  }
  void WriteLock(CQvObject*) override {
    if (refuseWrite) QvRaiseErrorArg(QV_MSG_SHARING_WRITE, name.c_str(), -1, -1);
    g_lockLog.push_back("W " + name);
  }
  void Unlock(CQvObject*) override {
    g_lockLog.push_back("U " + name);
    if (refuseUnlock) QvRaiseErrorArg(QV_MSG_SHARING_UPGRADE, name.c_str(), -1, -1);
  }
  CQvLockDocument* GetLockDocument() override { return &doc; }
  int IsOwnDocument() const override { return 0; }
  int IsCommand() const override { return command; }
  int HasChanged() override { return changed; }
  void OnUpdate(int hint) override { g_lockLog.push_back("update " + name + " " + std::to_string(hint)); }

  std::string name;
  TestDocument doc;
  bool command;
  bool refuseRead = false, refuseWrite = false, refuseUnlock = false, changed = false;
};
