// Commands, their text, undo and the logs. A command is an attribute object
// whose attributes are its arguments (sub-commands): every menu action and
// every script statement becomes one, created by its registered name, filled
// by a dialog or by parsing, executed, and written back as the one statement
// that runs it again:  Name Sub=value, Sub="text", ...
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qvattrobj.h"
#include "qvmetadoc.h"

// The placeholder a dialog leaves in an argument it did not change.
inline constexpr const char* QV_NO_CHANGE = "\x01";
// An argument is absent when it has no text, an empty one, or the
// placeholder.
bool QvIsAbsentText(const char* text);

class CQvCommand : public CQvAttrObject {
  DECLARE_SERIAL(CQvCommand)
 public:
  static CQvTypeRecord typeInfo;

  enum : uint16_t {
    flagNotDocument = 0x40,  // the object named is not a document
    flagSetIndex = 0x0200,
    flagSetIndexPlus1 = 0x0400,
    flagFromScript = 0x0800,
    flagNoHistory = 0x1000,
  };

  CQvCommand();
  // A command of a registered type with its page record.
  CQvCommand(CQvTypeRecord* type, CQvPageRecord* page, int32_t reserved1 = 0,
             int32_t reserved2 = 0);
  CQvCommand(const CQvCommand& other);
  ~CQvCommand() override;

  void Serialize(CArchive& ar) override;
  CQvObject* CreateCopy() override;
  CQvTypeRecord* GetTypeRecord() const override;
  int IsCommand() const override { return 1; }
  std::string GetParentKind() const override { return std::string(); }
  // Arguments are attributes: the class's accessors answer first; an
  // argument without an accessor is read and written in its slot.
  int16_t GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) override;

  // ---- identity
  // The script name (the type's command name, else its type name).
  std::string GetCommandName() const;
  std::string GetDisplayName() const;
  // Menu command id; 0 for commands that have none.
  virtual uint16_t GetCommandId(int16_t flag) const { return 0; }

  // ---- arguments, in the order of the type's attribute list
  struct Argument {
    uint16_t id;
    std::string text;
    bool present;
  };
  int GetArgumentCount() const { return static_cast<int>(m_args.size()); }
  const Argument& GetArgument(int index) const { return m_args[static_cast<size_t>(index)]; }
  // The argument's text; null when the command has no such argument or it is
  // absent.
  const char* GetArgumentText(uint16_t id) const;
  // Reads an argument into a typed value; false when absent or no value.
  bool GetArgumentValue(uint16_t id, CQvAttrValue& value) const;
  // Sets the text of the argument with that id (added when the type's list
  // does not name it). The placeholder leaves the argument as it was.
  void SetSubCommand(uint16_t id, const char* text);
  // By script name (case ignored); false when no argument has the name.
  bool SetSubCommandByName(const char* name, const char* text);
  void ClearArgument(uint16_t id);
  // The argument whose value the command's "value text" is (the first named
  // argument of the list, e.g. NewType for ConvertObjectType).
  const char* GetValueText() const;

  // ---- target
  CQvAttrObject* GetTarget() const { return m_target.get(); }
  void SetTarget(CQvAttrObject* target) { m_target = target; }
  uint16_t GetFlags() const { return m_wFlags; }
  void SetFlags(uint16_t flags) { m_wFlags = flags; }
  uint32_t GetObjectReference() const { return m_dwObjectRef; }
  int32_t GetObjectIndex() const { return m_nObjectIndex; }
  void SetObjectReference(uint32_t ref, int32_t index) {
    m_dwObjectRef = ref;
    m_nObjectIndex = index;
  }
  // The name and type of the object the command names (arguments Name and
  // Type, or the target's).
  std::string GetObjectName() const;
  CQvTypeRecord* GetObjectType() const;

  // ---- running
  // Runs the command: the general command's handler, the page handler of
  // its type, or OnExecute of a derived class. 1 when carried out; the
  // script text goes into the history then (unless flagNoHistory). buffer,
  // when given, receives the script text.
  virtual int16_t Execute(std::string* buffer, int16_t flag);
  // What a derived command does; the base runs the general command's or the
  // type's handler, applies a setting command's arguments to its object,
  // or hands a command without handler to the command executor.
  virtual int16_t OnExecute();
  int16_t GetGeneralNumber() const { return m_nGeneral; }
  // A setting command: its arguments are attributes of the object it names.
  bool IsSettingCommand() const { return !m_settingTypes.empty(); }
  // A command object whose type carries a setting command name other than
  // its type name (an option kind): running it takes its values (OnUpdate),
  // and its text is that setting command with its values and its Type.
  bool IsSelfSetting() const;

  // Writes the present arguments (all but Name and Type) into the object as
  // one undo step, each checked first so a bad one changes nothing, then
  // lets the object take them (OnUpdate). 1 when all were taken.
  int16_t ApplyArguments(CQvAttrObject* object);

  // ---- text
  // The statement that runs the command again.
  virtual std::string GetScriptText() const;

  // ---- dialogs
  // A script command with a dialog form takes the filled dialog command,
  // turns its values into its own arguments and runs; -1 when the command
  // has no dialog form.
  virtual int16_t ApplyDialogCommand(CQvCommand* source, std::string* argument) { return -1; }
  // The run-dialog operation: shows the command's dialog (help context
  // helpId) and runs the command on OK. 0 when cancelled, or when the
  // program has no windows.
  int16_t RunDialog(uint16_t helpId, int32_t reserved1 = 0, int32_t reserved2 = 0,
                    int32_t reserved3 = 0, int32_t reserved4 = 0);

 protected:
  void BuildArguments();
  // The type's arguments with the members of group headings and tab pages
  // in their place.
  std::vector<uint16_t> ListedArgumentIds() const;
  // The argument a Sub= name sets: a number, a listed argument's name, Name,
  // Type, and for setting and general commands any attribute of their
  // objects; 0 for none. The writer asks it too, so that every name it
  // writes reads back into the same argument.
  uint16_t ResolveArgumentName(const std::string& name) const;
  Argument* FindArgument(uint16_t id);
  const Argument* FindArgument(uint16_t id) const;

  int16_t ApplySettings();
  CQvTypeRecord* SettingType() const;

  CQvTypeRecord* m_pCommandType = nullptr;
  CQvPageRecord* m_pPage = nullptr;
  friend CQvCommand* QvCreateCommandByName(const char* name);
  friend CQvCommand* QvCreateCommandForObject(CQvAttrObject* object, int16_t mode);
  std::vector<Argument> m_args;
  CQvRef<CQvAttrObject> m_target;
  uint16_t m_wFlags = 0;
  uint32_t m_dwObjectRef = 0;
  int32_t m_nObjectIndex = 0;
  std::string m_strName;  // a general or setting command's script name
  int16_t m_nGeneral = 0;
  std::vector<CQvTypeRecord*> m_settingTypes;
};

// Creates a command by its script name: a registered command type (by type
// name, then command name) or a general command; count 0. Null, reported,
// for an unknown name.
CQvCommand* QvCreateCommandByName(const char* name);
// Whether a statement may begin with the name: a command type, a general
// command or a setting command's name.
bool QvIsCommandName(const char* name);
// The object's setting command (its type's command name) with the object's
// present attribute values, Name and Type, aimed at the object; its text
// sets an object to the same state. mode: 1 moved, 2 copied, 3 settings.
CQvCommand* QvCreateCommandForObject(CQvAttrObject* object, int16_t mode);
// Runs the command (flag: 1 record into the history); answers its result.
// Exceptions are reported and answer 0.
int16_t QvExecuteCommand(CQvCommand* command, int16_t flag, int32_t reserved);

// The window layer's command dialog and property dialog.
using QvCommandDialogFn = int16_t (*)(CQvCommand* command, uint16_t helpId);
using QvPropertiesDialogFn = int16_t (*)(CQvAttrObject* object);
void QvSetCommandDialogFunctions(QvCommandDialogFn dialog, QvPropertiesDialogFn properties);
// 1 when the window layer has installed its command dialog.
int16_t QvHasCommandDialog();
// Shows the object's properties (its setting command in a dialog); 1 when
// the user applied them, 0 when cancelled or without windows.
int16_t QvShowObjectProperties(CQvAttrObject* object, int16_t reserved1 = 0, int16_t reserved2 = 0,
                               int16_t reserved3 = 0);

// Runs the commands that have no handler in the framework (the data-sheet
// commands): the interpreter installs it when it starts. 1 when done.
using QvCommandExecutor = int16_t (*)(CQvCommand* command);
QvCommandExecutor QvSetCommandExecutor(QvCommandExecutor executor);

// The descriptor with that script name (case ignored) and the lowest id.
const QV_ATTR_DESCRIPTOR* QvFindAttributeDescriptorByName(const char* name);

// ---------------------------------------------------------------- document operations

// The apply operation of the general "Set" command: the command's arguments
// into the object (CQvCommand::ApplyArguments).
int16_t QvApplyCommandToObject(CQvAttrObject* object, CQvCommand* command);
// Where a copied or moved object of the type goes. A document goes into the
// project under the new name; another object's new name is
// "Document:Name", naming the document it goes into. index is -1 (the
// end). 0, reported, when the document does not exist.
int16_t QvResolveNewName(CQvTypeRecord* type, const char* newName,
                         CQvMetaDocument** destination, std::string* documentName,
                         std::string* name, int16_t* index);
// Copies the object (its copy with its attributes) or moves it into the
// destination under the name, at index (-1 the end). A move within its
// own container renames it. 1 when done; a name the destination has already
// is refused (reported).
int16_t QvCopyOrMoveObject(int16_t copy, CQvAttrObject* object, CQvMetaDocument* destination,
                           const char* name, int16_t index, CQvCommand* command);
// Puts the replacement where the object is, with the object's name and
// every attribute both share; the object leaves. 1 when done.
int16_t QvConvertObject(CQvAttrObject* object, CQvAttrObject* replacement, CQvCommand* command);

// ---------------------------------------------------------------- command text

// Quotes a value when it holds blanks, commas, quotes, '=', control
// characters or is empty, so it always reads back as one value.
std::string QvQuoteCommandValue(const std::string& value);
// One parsed statement.
struct QvCommandStatement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> args;  // unquoted values
};
// Parses one statement; false with a message in *error for text that is no
// statement.
bool QvParseCommandStatement(const std::string& line, QvCommandStatement& statement,
                             std::string* error);
// Builds the command of a statement: the command by name, then each
// Sub=value by name. Null (error set) for an unknown command or argument.
CQvCommand* QvCommandFromText(const std::string& line, std::string* error);
// Parses and runs one statement; 1 when it ran, 0 otherwise (reported).
int16_t QvRunCommandText(const std::string& line);

// ---------------------------------------------------------------- undo

class CQvUndoRecord : public CQvObject {
  DECLARE_DYNAMIC(CQvUndoRecord)
 public:
  explicit CQvUndoRecord(std::string description = {});
  const std::string& GetDescription() const { return m_strDescription; }
  void SetDescription(std::string text) { m_strDescription = std::move(text); }
  // Each answers 1 when done.
  virtual int16_t Undo() = 0;
  virtual int16_t Redo() = 0;
  // Whether the record changes something of the document.
  virtual bool RefersTo(const CQvMetaDocument* document) const = 0;

 protected:
  std::string m_strDescription;
};

// One attribute change: the object, the value before and after.
class CQvAttrChangeRecord : public CQvUndoRecord {
  DECLARE_DYNAMIC(CQvAttrChangeRecord)
 public:
  CQvAttrChangeRecord(CQvAttrObject* object, const CQvAttrValue& before,
                      const CQvAttrValue& after);
  int16_t Undo() override;
  int16_t Redo() override;
  bool RefersTo(const CQvMetaDocument* document) const override;
  CQvAttrObject* GetObject() const { return m_object.get(); }

 private:
  int16_t Put(CQvAttrValue& value);
  CQvRef<CQvAttrObject> m_object;
  CQvAttrValue m_before;
  CQvAttrValue m_after;
};

// Several changes undone and redone as one (the edit context's collection).
class CQvCompoundRecord : public CQvUndoRecord {
  DECLARE_DYNAMIC(CQvCompoundRecord)
 public:
  explicit CQvCompoundRecord(std::string description = {});
  ~CQvCompoundRecord() override;
  void Add(CQvUndoRecord* record);
  int GetCount() const { return static_cast<int>(m_records.size()); }
  int16_t Undo() override;
  int16_t Redo() override;
  bool RefersTo(const CQvMetaDocument* document) const override;

 private:
  std::vector<CQvUndoRecord*> m_records;  // counted
};

// The cell-edit record: six texts appended by the editor (the sheet, the
// cell, the old and new texts, ...) that its handler reads back in order.
class CQvCellEditRecord : public CQvUndoRecord {
  DECLARE_DYNAMIC(CQvCellEditRecord)
 public:
  // Called with 1 to undo, 0 to redo, and the record.
  using Handler = int32_t (*)(int16_t undo, CQvCellEditRecord* record);
  CQvCellEditRecord();
  void AppendText(const char* text);
  int GetTextCount() const { return static_cast<int>(m_texts.size()); }
  const std::string& GetText(int i) const { return m_texts[static_cast<size_t>(i)]; }
  // The argument pass its handler uses: rewind, then next text (false at the
  // end).
  void Rewind() { m_nNext = 0; }
  bool NextText(std::string& text);
  void SetHandler(Handler handler) { m_pfnHandler = handler; }
  uint16_t m_wObjectFlags = 0;
  int16_t Undo() override;
  int16_t Redo() override;
  // The sheet it names (its first text).
  bool RefersTo(const CQvMetaDocument* document) const override;

 private:
  std::vector<std::string> m_texts;
  size_t m_nNext = 0;
  Handler m_pfnHandler = nullptr;
};

// Collects the changes of one user action into one undo step: only the
// records added to it, which Cancel can take back. Changes through paths that
// push their own records are grouped by CQvUndoGroup (qvundogroup.h).
class CQvEditContext {
 public:
  explicit CQvEditContext(std::string description = {});
  ~CQvEditContext();  // an open context is committed
  CQvEditContext(const CQvEditContext&) = delete;
  CQvEditContext& operator=(const CQvEditContext&) = delete;
  void Add(CQvUndoRecord* record);
  // Opens a new collection after a Commit or Cancel; nothing while one is
  // open.
  void Begin(std::string description = {});
  bool IsOpen() const { return static_cast<bool>(m_record); }
  // Pushes the collected changes as one record; nothing when empty.
  void Commit();
  // Undoes what was collected, newest first, and forgets it.
  void Cancel();
  int GetCount() const;

 private:
  CQvRef<CQvCompoundRecord> m_record;
};

// A change that code (not the user) makes to an object: begun, then each
// value applied with the change object as context and object (ApplyTo hands
// it to the object and collects the undo record here), then ended, which
// pushes the values as one undo step and lets the object take them
// (OnUpdate with the same hint), or cancelled, which puts them back.
class CQvChangeObject : public CQvAttrObject, public CQvEditContext {
  DECLARE_DYNAMIC(CQvChangeObject)
 public:
  explicit CQvChangeObject(CQvAttrObject* target);
  ~CQvChangeObject() override;
  CQvAttrObject* GetTarget() const { return m_target.get(); }
  // 1 when the change could begin (the object is there).
  int16_t BeginChange(uint32_t hint);
  // Ends the change; the object's answer.
  int16_t OnUpdate(uint32_t hint) override;
  int16_t EndChange() { return OnUpdate(m_dwHint); }
  void CancelChange();
  CQvMetaDocument* GetMetaDocument() const override;

 private:
  CQvRef<CQvAttrObject> m_target;
  uint32_t m_dwHint = 0;
};

// The handler of cell-edit records that carry none of their own: the data
// system installs it when it starts.
CQvCellEditRecord::Handler QvSetCellEditHandler(CQvCellEditRecord::Handler handler);
CQvCellEditRecord* QvNewUndoRecord();
void QvSetUndoTexts(CQvCellEditRecord* record, const char* t1, const char* t2, const char* t3,
                    const char* t4, const char* t5, const char* t6);
// Puts a record on the undo list (clearing redo); the list keeps at most the
// enabled number of steps (QvEnableUndo), dropping the oldest.
void QvPushUndoRecord(CQvUndoRecord* record);
class CQvMetaDocument;

// Objects a document gains in one go (a graph made from a palette, say)
// become one undo step; how they are noted belongs to the document's kind,
// which registers it. Without one, nothing is noted.
struct QvAddedObjectsRecorder {
  void* (*begin)(CQvMetaDocument* document);
  void (*end)(void* token, const char* description);
};
void QvSetAddedObjectsRecorder(const QvAddedObjectsRecorder* recorder);
// A token for the end; null when nothing is noted.
void* QvBeginAddingObjects(CQvMetaDocument* document);
// Notes what the document gained since the begin; a null token is ignored.
void QvEndAddingObjects(void* token, const char* description);
int16_t QvUndoLastCommand(int16_t count);
int16_t QvRedoLastCommand(int16_t count);
int QvGetUndoCount();
int QvGetRedoCount();
void QvEnableUndo(int count);
void QvEnableRedo(int count);
// Descriptions, newest first.
std::vector<std::string> QvGetUndoDescriptions();
// The undone operations, the next to redo first.
std::vector<std::string> QvGetRedoDescriptions();
void QvClearUndo();
// Drops the records that change the document (it is being closed).
void QvForgetUndoOf(const CQvMetaDocument* document);

// ---------------------------------------------------------------- notifications

// Tells the object's meta-document's observers (and the object) of a
// change. A null object tells the project's observers.
void QvNotifyObjectChanged(CQvObject* object, CQvObject* sender, int16_t code);
// Tells the object's meta-document's observers that the attribute of
// value's id changed (code QV_NOTIFY_ATTRIBUTE, the value as the hint).
void QvNotifyChanged(CQvObject* object, CQvAttrValue* value);
// Sets flag bits on an object: on a cell-edit record its object flags, on a
// meta-document its flag word.
void QvSetObjectFlags(CQvObject* object, uint16_t flags);
int16_t QvAreUpdatesDelivered();
void QvSetUpdatesDelivered(int16_t on);

// ---------------------------------------------------------------- history and logs

int QvGetHistoryCount();
// Entries from n1 to n2 (0-based, -1 the last) joined with newlines.
std::string QvGetHistoryText(int n1, int n2);
const std::string& QvGetHistoryEntry(int index);
void QvAppendHistory(const std::string& text);
// Keeps the newest count entries; -1 clears all.
void QvClearHistory(int keep);
void QvSetHistoryLimit(int limit);

int16_t QvIsEventLogOn();
void QvSetEventLog(int16_t on);
void QvLogEventText(const char* text);
const std::vector<std::string>& QvGetEventLog();

// ---------------------------------------------------------------- program state

int16_t QvGetTutorMode();
void QvSetTutorMode(int16_t on);
void QvSetShuttingDown(int16_t on);
int16_t QvIsShuttingDown();
int16_t QvGetToolTipsOption();
int16_t QvGetToolTipDelayOption();
void QvSetToolTipOptions(int16_t enabled, int16_t delay);

// Waits on an object's document: see the utility library's QvWaitForObject;
// these read and change the document's wait bit.
int16_t QvGetObjectStatus(CQvObject* object, uint16_t* status);
int16_t QvSetObjectStatusBits(CQvObject* object, uint16_t bits);
int16_t QvClearObjectStatusBits(CQvObject* object, uint16_t bits);
void QvEndObjectWait(CQvObject* object);

// Framework start and stop (counted).
int16_t QVCMDINIT();
void QVCMDEXIT();
